// The record conversion on a record carrying megabytes of Base64, the result writer
// and the check answer interpretation.
#include "check/VerifierDevis.h"
#include "quote/Image.h"
#include "quote/RecupererDevis.h"
#include "service/ClientHttp.h"
#include "service/DocumentResultat.h"
#include "service/FichierRemplace.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// A picture of random pixels, the worst case for compression.
QByteArray bruit(int largeur, int hauteur, const char* format)
{
    // Each row is filled through scanLine with one random 32-bit word per pixel, so the encoder
    // finds no runs or gradients to exploit.
    QImage image(largeur, hauteur, QImage::Format_RGB32);
    // The fixed seed gives the same pixels, and so the same encoded bytes, on every run, which
    // keeps figures comparable between runs.
    QRandomGenerator alea(7);
    for (int y = 0; y < hauteur; ++y)
        alea.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), largeur);
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    // JPEG is saved at quality 90; for PNG, -1 leaves the quality to Qt's default.
    image.save(&tampon, format, format == QByteArrayView("JPEG") ? 90 : -1);
    return octets;
}

// The picture is embedded as the printImage value, so the Base64 text is about 4/3 of the encoded
// bytes: a 3 MB PNG becomes about 4 MB of JSON.
QByteArray record(const QByteArray& image)
{
    return R"({"id":5001,"location":"Salon","product":{"name":"Fenêtre PVC","quantity":2,)"
           R"("descriptions":["Deux vantaux"],"dimension1":{"label":"Largeur","value":1200,"unit":"mm"}},)"
           R"("pricing":{"totalPurchaseBasePrice":1250.00,"totalPurchasePrice":980.50,"ecoTax":12.50},)"
           R"("printImage":{"value":")" +
           image.toBase64() + R"("}})";
}

// A single static directory serves every benchmark in the process; QTemporaryDir removes it at
// exit.
QTemporaryDir& dossier()
{
    // On a RAM file system: the figures are the program's, not the disk's.
    static QTemporaryDir d(QStringLiteral("/dev/shm/quelt-bench-XXXXXX"));
    return d;
}

// The picture is encoded once, outside the timed loop, at range(0) by range(1) pixels; each
// iteration times the conversion and the picture's validation, writing to the same 5001.bmp each
// time.
void conversion(benchmark::State& etat, const char* format)
{
    const QByteArray json =
        record(bruit(static_cast<int>(etat.range(0)), static_cast<int>(etat.range(1)), format));
    const QString chemin = dossier().filePath(QStringLiteral("5001.bmp"));
    for (auto _ : etat) {
        Devis::Conversion conversion = Devis::convertirEnregistrement(json, chemin);
        conversion.image->valider();
        benchmark::DoNotOptimize(conversion.elements);
    }
    // Throughput is counted in JSON bytes, Base64 included, not in picture bytes.
    etat.SetBytesProcessed(static_cast<int64_t>(etat.iterations()) * json.size());
    etat.counters["Mo de Base64"] = static_cast<double>(json.size()) / (1024 * 1024);
}

void BM_ConversionEnregistrementPng(benchmark::State& etat)
{
    conversion(etat, "PNG");
}
// 1200×900 and 2000×1500 pixels, about 1.1 and 3 million random pixels.
BENCHMARK(BM_ConversionEnregistrementPng)
    ->Args({1200, 900})
    ->Args({2000, 1500})
    ->Unit(benchmark::kMillisecond);

void BM_ConversionEnregistrementJpeg(benchmark::State& etat)
{
    conversion(etat, "JPEG");
}
// JPEG goes up to 4000×3000, 12 million pixels, past the PNG sizes because noise compresses far
// better as JPEG.
BENCHMARK(BM_ConversionEnregistrementJpeg)
    ->Args({1200, 900})
    ->Args({4000, 3000})
    ->Unit(benchmark::kMillisecond);

// Each iteration parses the XML answer again and rewrites resultat.xml, so the figure covers the
// parsing, the document's assembly and the write.
void BM_EcritureResultat(benchmark::State& etat)
{
    const QString chemin = dossier().filePath(QStringLiteral("resultat.xml"));
    ElementsDevis elements;
    elements.Libelle = QStringLiteral("Fenêtre PVC");
    elements.Detail = QStringLiteral("Deux vantaux\n\nLargeur 1200 mm\nHauteur 1350 mm\nOption A\n\n");
    elements.Repere = QStringLiteral("\"Salon\"");
    elements.PrixPublic = QStringLiteral("1250.00");
    elements.Image = QStringLiteral("C:\\Hote\\5001.bmp");
    const QByteArray reponse =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><Configurateur><Jeton>T</Jeton>"
        "<Passerelle>olka</Passerelle><Project>5001</Project></Configurateur>";
    for (auto _ : etat)
        Devis::documentDevis(LectureXml(reponse), elements).ecrire(chemin);
}
BENCHMARK(BM_EcritureResultat)->Unit(benchmark::kMicrosecond);

// The body is a JSON array of range(0) records, with ids from 800; records 0, 3, 6 and so on carry
// "PRICER_OUTDATED" and the others null. With Arg(1) it is
// [{"quotationRecordId":800,"errorCode":"PRICER_OUTDATED"}].
void BM_LectureVerification(benchmark::State& etat)
{
    ReponseHttp reponse;
    reponse.statut = 200;
    reponse.corps = "[";
    for (int i = 0; i < etat.range(0); ++i)
        reponse.corps += (i ? "," : "") + QByteArray(R"({"quotationRecordId":)") +
                         QByteArray::number(800 + i) + R"(,"errorCode":)" +
                         (i % 3 ? "null" : "\"PRICER_OUTDATED\"") + "}";
    reponse.corps += "]";
    for (auto _ : etat)
        benchmark::DoNotOptimize(Verification::lireReponseVerification(reponse, QStringLiteral("812")));
}
BENCHMARK(BM_LectureVerification)->Arg(1)->Arg(100)->Unit(benchmark::kMicrosecond);

} // namespace

// The allocation limit is set before any benchmark runs, as the application's own main does, so
// the picture decoding is measured under the same settings.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    Image::fixerLimiteAllocation();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
