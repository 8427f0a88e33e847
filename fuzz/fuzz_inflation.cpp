// The HTTP client's inflater over any bytes, given in pieces as the network gives
// them: never more than the bound, the same outcome however the bytes are cut, and
// what zlib compresses comes back whole, while a stream cut short is never complete.
#include "fuzz/Commun.h"
#include "service/Inflation.h"

#include <zlib.h>

namespace {

constexpr qint64 Borne = 1024 * 1024;

struct Issue
{
    Inflation::Etat etat;
    bool complete;
    QByteArray sortie;
};

// Feeds the bytes in pieces whose sizes come from `coupes`, one byte of them a piece.
Issue inflater(Inflation::Codage codage, const QByteArray& entree, const QByteArray& coupes)
{
    Inflation inflation(codage, Borne);
    Issue issue{Inflation::Etat::Correcte, false, {}};
    qsizetype position = 0;
    for (qsizetype i = 0; position < entree.size(); ++i) {
        const qsizetype morceau =
            coupes.isEmpty() ? entree.size() : 1 + static_cast<unsigned char>(coupes[i % coupes.size()]) * 37;
        const qsizetype taille = std::min(morceau, entree.size() - position);
        const Inflation::Etat etat = inflation.ajouter(entree.constData() + position, taille, issue.sortie);
        EXIGER(issue.sortie.size() <= Borne);
        // Once refused, refused for good.
        EXIGER(issue.etat == Inflation::Etat::Correcte || etat == issue.etat);
        issue.etat = etat;
        position += taille;
    }
    issue.complete = inflation.complete();
    return issue;
}

QByteArray compresser(const QByteArray& donnees, int bits)
{
    z_stream flux{};
    if (deflateInit2(&flux, Z_DEFAULT_COMPRESSION, Z_DEFLATED, bits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    QByteArray sortie(static_cast<qsizetype>(deflateBound(&flux, static_cast<uLong>(donnees.size()))), '\0');
    flux.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(donnees.constData()));
    flux.avail_in = static_cast<uInt>(donnees.size());
    flux.next_out = reinterpret_cast<Bytef*>(sortie.data());
    flux.avail_out = static_cast<uInt>(sortie.size());
    const int resultat = deflate(&flux, Z_FINISH);
    sortie.resize(static_cast<qsizetype>(flux.total_out));
    deflateEnd(&flux);
    return resultat == Z_STREAM_END ? sortie : QByteArray();
}

} // namespace

// First byte: the coding (and whether the rest is compressed here first); second: the
// pieces' sizes; then the bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille < 2)
        return 0;
    const auto choix = static_cast<unsigned char>(donnees[0]);
    const QByteArray coupes =
        octets(donnees + 1, 1).repeated(3) + octets(donnees + 2, std::min<size_t>(taille - 2, 8));
    const QByteArray reste = octets(donnees + 2, taille - 2);
    const auto codage = static_cast<Inflation::Codage>(choix % 3);

    // Any bytes: the same outcome whole and in pieces.
    const Issue entier = inflater(codage, reste, {});
    const Issue morceaux = inflater(codage, reste, coupes);
    EXIGER(entier.etat == morceaux.etat);
    if (entier.etat == Inflation::Etat::Correcte) {
        EXIGER(entier.sortie == morceaux.sortie);
        EXIGER(entier.complete == morceaux.complete);
    }
    if (codage == Inflation::Codage::Aucun)
        EXIGER(entier.etat == Inflation::Etat::Correcte && entier.sortie == reste && entier.complete);

    // What zlib compresses comes back whole; cut short, never complete.
    if ((choix / 3) % 2 == 1 && codage != Inflation::Codage::Aucun) {
        const int bits = codage == Inflation::Codage::Gzip ? 31 : ((choix / 6) % 2 ? 15 : -15);
        const QByteArray compresse = compresser(reste, bits);
        EXIGER(!compresse.isEmpty());
        const Issue retour = inflater(codage, compresse, coupes);
        EXIGER(retour.etat == Inflation::Etat::Correcte && retour.complete && retour.sortie == reste);
        const qsizetype coupe = static_cast<qsizetype>(choix) * 131 % compresse.size();
        const Issue coupee = inflater(codage, compresse.left(coupe), coupes);
        EXIGER(coupe == 0 || !coupee.complete || coupee.etat != Inflation::Etat::Correcte);
    }
    return 0;
}
