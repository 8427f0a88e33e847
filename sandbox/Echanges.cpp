/*
 * Gives routes the headers and raw target parts of a Requete, parses URL-encoded pairs, escapes
 * XML, and writes JSON answers, either copied in or served from a shared stored text through
 * FournisseurTexte.
 */
#include "sandbox/Echanges.h"

#include "sandbox/JsonBrut.h"

#include <QByteArray>

namespace Sandbox {

namespace {

std::string decoder(std::string_view texte)
{
    QByteArray octets(texte.data(), static_cast<qsizetype>(texte.size()));
    // '+' is replaced before percent-decoding, so an encoded plus survives: "a+b%2Bc" gives "a
    // b+c".
    octets.replace('+', ' ');
    return QByteArray::fromPercentEncoding(octets).toStdString();
}

} // namespace

std::string Requete::entete(const std::string& nom) const
{
    const auto [premier, fin] = entetes.equal_range(nom);
    return premier == fin ? std::string() : premier->second;
}

size_t Requete::nombreEntetes(const std::string& nom) const
{
    return entetes.count(nom);
}

std::string Requete::cheminBrut() const
{
    // Without a '?', find returns npos and the whole target is kept.
    return cible.substr(0, cible.find('?'));
}

std::string Requete::requeteBrute() const
{
    const size_t pos = cible.find('?');
    return pos == std::string::npos ? std::string() : cible.substr(pos + 1);
}

// Pairs are split at '&' and empty ones are skipped, so "a=1&&b" gives two pairs. A key with no
// '=' gets an empty value. The multimap keeps equal keys in insertion order: "x=1&x=2" keeps 1
// before 2.
Parametres lireParametres(std::string_view texte)
{
    Parametres parametres;
    while (!texte.empty()) {
        const size_t fin = texte.find('&');
        const std::string_view paire = texte.substr(0, fin);
        texte = fin == std::string_view::npos ? std::string_view() : texte.substr(fin + 1);
        if (paire.empty())
            continue;
        const size_t egal = paire.find('=');
        if (egal == std::string_view::npos)
            parametres.emplace(decoder(paire), std::string());
        else
            parametres.emplace(decoder(paire.substr(0, egal)), decoder(paire.substr(egal + 1)));
    }
    return parametres;
}

std::optional<std::string> valeur(const Parametres& parametres, const std::string& cle)
{
    // lower_bound lands on the first of several equal keys, which is the one inserted first.
    const auto it = parametres.lower_bound(cle);
    if (it == parametres.end() || it->first != cle)
        return std::nullopt;
    return it->second;
}

// Escaping these five characters makes the text usable both as element content and inside single-
// or double-quoted attributes.
std::string echapperXml(std::string_view texte)
{
    std::string sortie;
    sortie.reserve(texte.size());
    for (const char c : texte) {
        switch (c) {
        case '&':
            sortie += "&amp;";
            break;
        case '<':
            sortie += "&lt;";
            break;
        case '>':
            sortie += "&gt;";
            break;
        case '"':
            sortie += "&quot;";
            break;
        case '\'':
            sortie += "&#39;";
            break;
        default:
            sortie += c;
        }
    }
    return sortie;
}

void repondreJson(Reponse& res, int statut, const std::string& corps)
{
    res.status = statut;
    res.set_content(corps, TypeJson);
}

void repondreJson(Reponse& res, int statut, std::shared_ptr<const std::string> corps)
{
    // httplib refuses a provider for an empty body.
    if (corps->empty()) {
        repondreJson(res, statut, std::string());
        return;
    }
    res.status = statut;
    const size_t taille = corps->size();
    // The shared pointer moves into the provider, so the stored text lives as long as the answer
    // that serves it.
    res.set_content_provider(taille, TypeJson, FournisseurTexte{std::move(corps)});
}

bool FournisseurTexte::operator()(size_t debut, size_t longueur, httplib::DataSink& sink) const
{
    // Writes the requested slice straight from the stored string, without copying it.
    return sink.write(texte->data() + debut, longueur);
}

void repondreErreur(Reponse& res, int statut, const std::string& message)
{
    repondreJson(res, statut, "{\"error\":" + JsonBrut::chaine(message) + "}");
}

} // namespace Sandbox
