#include "quote/Base64.h"

#include "base/Erreur.h"

#include <array>

namespace {

// Qt's decoder runs at about 150 MB/s, which made Base64 the slowest part of bringing
// a large picture back. The usual shape — whole quantums of four characters — is
// decoded here, in place, with one lookup per character in four precomputed tables.
// A character outside the alphabet, or '=' anywhere but in the last one or two
// places, is refused as Qt's strict decoding refuses it.
constexpr quint32 Invalide = 0xFFFFFFFFu;

struct TablesBase64
{
    std::array<std::array<quint32, 256>, 4> t{};

    constexpr TablesBase64()
    {
        constexpr char Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (auto& table : t)
            table.fill(Invalide);
        for (quint32 v = 0; v < 64; ++v) {
            const auto c = static_cast<unsigned char>(Alphabet[v]);
            t[0][c] = v << 18;
            t[1][c] = v << 12;
            t[2][c] = v << 6;
            t[3][c] = v;
        }
    }
};

constexpr TablesBase64 Tables;

enum class Issue
{
    Decode,
    Refuse,
    AutreForme // not whole quantums: untouched, for Qt to read
};

Issue decoderQuantums(QByteArray& texte)
{
    const qsizetype n = texte.size();
    if (n % 4 != 0 || n == 0)
        return Issue::AutreForme;
    const qsizetype remplissage = texte.endsWith("==") ? 2 : texte.endsWith('=') ? 1 : 0;
    char* octets = texte.data();
    const auto* entree = reinterpret_cast<const uchar*>(octets);
    auto* sortie = reinterpret_cast<uchar*>(octets);
    const qsizetype entiers = (remplissage ? n - 4 : n) / 4;
    quint32 fautes = 0;
    for (qsizetype i = 0; i < entiers; ++i, entree += 4, sortie += 3) {
        const quint32 v =
            Tables.t[0][entree[0]] | Tables.t[1][entree[1]] | Tables.t[2][entree[2]] | Tables.t[3][entree[3]];
        fautes |= v & 0xFF000000u;
        sortie[0] = static_cast<uchar>(v >> 16);
        sortie[1] = static_cast<uchar>(v >> 8);
        sortie[2] = static_cast<uchar>(v);
    }
    qsizetype taille = entiers * 3;
    if (remplissage) {
        const quint32 v =
            Tables.t[0][entree[0]] | Tables.t[1][entree[1]] | (remplissage == 1 ? Tables.t[2][entree[2]] : 0);
        fautes |= v & 0xFF000000u;
        sortie[0] = static_cast<uchar>(v >> 16);
        if (remplissage == 1)
            sortie[1] = static_cast<uchar>(v >> 8);
        taille += 3 - remplissage;
    }
    if (fautes)
        return Issue::Refuse;
    texte.truncate(taille);
    return Issue::Decode;
}

} // namespace

namespace Base64 {

QByteArray decoder(QByteArray texte)
{
    if (texte.contains('\r') || texte.contains('\n'))
        texte.removeIf([](char c) { return c == '\r' || c == '\n'; });
    const auto refus = [] {
        return Erreur(QStringLiteral("L’image du devis est illisible : son texte Base64 est invalide."));
    };
    switch (decoderQuantums(texte)) {
    case Issue::Decode:
        return texte;
    case Issue::Refuse:
        throw refus();
    case Issue::AutreForme:
        break;
    }
    // Without padding: Qt's own reading. The rvalue overload decodes in place.
    QByteArray::FromBase64Result decode =
        QByteArray::fromBase64Encoding(std::move(texte), QByteArray::AbortOnBase64DecodingErrors);
    if (!decode)
        throw refus();
    return std::move(decode.decoded);
}

} // namespace Base64
