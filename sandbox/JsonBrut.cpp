/*
 * JSON helpers built on rapidjson. chaine and ecrire serialise through a compact Writer, while
 * texte and texteSimple read single values. membresBruts runs rapidjson's SAX Reader over a
 * FluxSuivi with a Decoupeur handler. The handler counts nesting depth and, from stream positions
 * read inside the callbacks, cuts the source text of each value under the chosen top-level member.
 */
#include "sandbox/JsonBrut.h"

#include "sandbox/Erreur.h"

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace Sandbox::JsonBrut {

std::string chaine(std::string_view texte)
{
    rapidjson::StringBuffer tampon;
    rapidjson::Writer<rapidjson::StringBuffer> ecrivain(tampon);
    // The length is passed explicitly, so embedded NUL bytes are kept. The Writer adds the quotes
    // and escapes quotes, backslashes and control characters.
    ecrivain.String(texte.data(), static_cast<rapidjson::SizeType>(texte.size()));
    return {tampon.GetString(), tampon.GetSize()};
}

std::string ecrire(const rapidjson::Value& valeur)
{
    rapidjson::StringBuffer tampon;
    rapidjson::Writer<rapidjson::StringBuffer> ecrivain(tampon);
    valeur.Accept(ecrivain);
    return {tampon.GetString(), tampon.GetSize()};
}

std::optional<std::string> texte(const rapidjson::Value& valeur)
{
    if (!valeur.IsString())
        return std::nullopt;
    return std::string(valeur.GetString(), valeur.GetStringLength());
}

std::string texteSimple(const rapidjson::Value& valeur)
{
    if (valeur.IsString())
        return {valeur.GetString(), valeur.GetStringLength()};
    // Numbers, booleans, null, arrays and objects come back as compact JSON written by ecrire.
    return ecrire(valeur);
}

std::string erreur(const rapidjson::Document& document)
{
    return std::string(rapidjson::GetParseError_En(document.GetParseError())) + " (offset " +
           std::to_string(document.GetErrorOffset()) + ")";
}

namespace {

// A string stream the reader cannot copy: rapidjson parses strings and numbers on a
// local copy of a copyable stream, so its position would lag during the callbacks.
class FluxSuivi
{
public:
    using Ch = char;

    explicit FluxSuivi(const char* texte) : m_debut(texte), m_courant(texte) {}

    // At the end, Peek reads the terminating NUL of the c_str text, which the reader treats as the
    // end of input.
    Ch Peek() const { return *m_courant; }
    Ch Take() { return *m_courant++; }
    size_t Tell() const { return static_cast<size_t>(m_courant - m_debut); }

    // Read only.
    Ch* PutBegin() { return nullptr; }
    void Put(Ch) {}
    void Flush() {}
    size_t PutEnd(Ch*) { return 0; }

private:
    const char* m_debut;
    const char* m_courant;
};

// Follows the reader through the text and cuts out the values it wants: a value
// starts after the key that names it and ends where the reader has consumed it.
class Decoupeur : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Decoupeur>
{
public:
    Decoupeur(const std::string& texte, const FluxSuivi& flux, const std::string& membre,
              std::map<std::string, std::string>& sortie)
        : m_texte(texte), m_flux(flux), m_membre(membre), m_sortie(sortie)
    {
    }

    // Depth 1 is the root object, where a key decides whether the wanted member follows. At depth
    // 2 inside that member, the key's name and the position just after it are recorded; the colon
    // and spaces that follow are trimmed later.
    bool Key(const char* nom, rapidjson::SizeType longueur, bool)
    {
        if (m_profondeur == 1) {
            m_dansMembre = std::string_view(nom, longueur) == m_membre;
        } else if (m_profondeur == 2 && m_dansMembre) {
            m_cle.assign(nom, longueur);
            m_debut = m_flux.Tell();
        }
        return true;
    }
    bool StartObject() { return ouvrir(); }
    bool StartArray() { return ouvrir(); }
    bool EndObject(rapidjson::SizeType) { return fermer(); }
    bool EndArray(rapidjson::SizeType) { return fermer(); }
    // BaseReaderHandler routes every scalar (null, bool, number, string) here after the reader has
    // consumed it, so Tell is the value's end.
    bool Default() { return valeurFinie(); }

private:
    bool ouvrir()
    {
        ++m_profondeur;
        return true;
    }
    // The depth drops before the value is cut, so an array or object closing back at depth 2 is
    // taken whole: {"m":{"k":[1,2]}} gives k -> "[1,2]".
    bool fermer()
    {
        --m_profondeur;
        return valeurFinie();
    }
    bool valeurFinie()
    {
        if (m_profondeur == 2 && m_dansMembre) {
            std::string valeur = m_texte.substr(m_debut, m_flux.Tell() - m_debut);
            // Only the leading colon and whitespace are stripped; the cut ends at the value's last
            // consumed byte. A key repeated in the member keeps its last value.
            const auto premier = valeur.find_first_not_of(" \t\r\n:");
            m_sortie[m_cle] = premier == std::string::npos ? std::string() : valeur.substr(premier);
        }
        return true;
    }

    const std::string& m_texte;
    const FluxSuivi& m_flux;
    const std::string& m_membre;
    std::map<std::string, std::string>& m_sortie;
    int m_profondeur = 0;
    bool m_dansMembre = false;
    std::string m_cle;
    size_t m_debut = 0;
};

} // namespace

std::map<std::string, std::string> membresBruts(const std::string& texte, const std::string& membre)
{
    std::map<std::string, std::string> sortie;
    FluxSuivi flux(texte.c_str());
    Decoupeur decoupeur(texte, flux, membre, sortie);
    rapidjson::Reader lecteur;
    // The reader uses rapidjson's default flags; an error throws the same message-and-offset
    // wording as erreur.
    const rapidjson::ParseResult resultat = lecteur.Parse(flux, decoupeur);
    if (resultat.IsError()) {
        throw Erreur(std::string(rapidjson::GetParseError_En(resultat.Code())) + " (offset " +
                     std::to_string(resultat.Offset()) + ")");
    }
    return sortie;
}

} // namespace Sandbox::JsonBrut
