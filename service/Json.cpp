#include "service/Json.h"

#include "base/Limites.h"
#include "base/Texte.h"

#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

const ValeurJson* ValeurJson::membre(QByteArrayView nomCherche) const
{
    if (type != Type::Objet)
        return nullptr;
    for (const ValeurJson& valeur : membres)
        if (valeur.nom == nomCherche)
            return &valeur;
    return nullptr;
}

namespace {

// Builds the tree from RapidJSON's SAX events, which give numbers as written and,
// parsing in place, strings where they stand in the text.
class Constructeur : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Constructeur>
{
public:
    bool Null() { return ajouter(ValeurJson{}); }
    bool Bool(bool b) { return ajouter(scalaire(ValeurJson::Type::Booleen, b ? "true" : "false")); }
    bool RawNumber(const char* texte, rapidjson::SizeType longueur, bool)
    {
        return ajouter(scalaire(ValeurJson::Type::Nombre, QByteArrayView(texte, longueur)));
    }
    bool String(const char* texte, rapidjson::SizeType longueur, bool)
    {
        return valide(texte, longueur) &&
               ajouter(scalaire(ValeurJson::Type::Chaine, QByteArrayView(texte, longueur)));
    }
    bool StartObject() { return ouvrir(ValeurJson::Type::Objet); }
    bool Key(const char* texte, rapidjson::SizeType longueur, bool)
    {
        if (!valide(texte, longueur))
            return false;
        m_cles.emplace_back(texte, longueur);
        return true;
    }
    bool EndObject(rapidjson::SizeType) { return fermer(); }
    bool StartArray() { return ouvrir(ValeurJson::Type::Tableau); }
    bool EndArray(rapidjson::SizeType) { return fermer(); }

    ValeurJson racine;

private:
    // RapidJSON refuses a lone high surrogate escape but writes a lone low one
    // (\udc00) as the three bytes of a surrogate, which no UTF-8 holds: refused alike.
    // The text was valid UTF-8, so only an escape can have put the 0xED lead byte of
    // a surrogate there.
    static bool valide(const char* texte, rapidjson::SizeType longueur)
    {
        const QByteArrayView chaine(texte, longueur);
        return !chaine.contains('\xED') || chaine.isValidUtf8();
    }
    static ValeurJson scalaire(ValeurJson::Type type, QByteArrayView texte)
    {
        ValeurJson v;
        v.type = type;
        v.brut = texte;
        return v;
    }
    bool ouvrir(ValeurJson::Type type)
    {
        // Deeper than any answer the platform writes: refused before it costs anything.
        if (m_pile.size() >= static_cast<size_t>(Limites::ProfondeurMaxJson))
            return false;
        ValeurJson v;
        v.type = type;
        m_pile.push_back(std::move(v));
        return true;
    }
    bool fermer()
    {
        ValeurJson v = std::move(m_pile.back());
        m_pile.pop_back();
        return ajouter(std::move(v));
    }
    bool ajouter(ValeurJson v)
    {
        if (m_pile.empty()) {
            racine = std::move(v);
            return true;
        }
        ValeurJson& parent = m_pile.back();
        if (parent.type == ValeurJson::Type::Objet) {
            v.nom = m_cles.back();
            parent.membres.push_back(std::move(v));
            m_cles.pop_back();
        } else {
            parent.elements.push_back(std::move(v));
        }
        return true;
    }

    std::vector<ValeurJson> m_pile;
    std::vector<QByteArrayView> m_cles;
};

void ecrire(rapidjson::Writer<rapidjson::StringBuffer>& w, const ValeurJson& v)
{
    const auto taille = [](QByteArrayView t) { return static_cast<rapidjson::SizeType>(t.size()); };
    switch (v.type) {
    case ValeurJson::Type::Null:
        w.Null();
        break;
    case ValeurJson::Type::Booleen:
        w.Bool(v.brut == "true");
        break;
    case ValeurJson::Type::Nombre:
        w.RawValue(v.brut.data(), static_cast<size_t>(v.brut.size()), rapidjson::kNumberType);
        break;
    case ValeurJson::Type::Chaine:
        w.String(v.brut.data(), taille(v.brut));
        break;
    case ValeurJson::Type::Tableau:
        w.StartArray();
        for (const ValeurJson& e : v.elements)
            ecrire(w, e);
        w.EndArray();
        break;
    case ValeurJson::Type::Objet:
        w.StartObject();
        for (const ValeurJson& membre : v.membres) {
            w.Key(membre.nom.data(), taille(membre.nom));
            ecrire(w, membre);
        }
        w.EndObject();
        break;
    }
}

} // namespace

std::optional<DocumentJson> DocumentJson::analyser(QByteArray utf8)
{
    // Qt checks the encoding faster than the parser would, and the parser can then
    // copy strings in place with its vector instructions.
    if (!QByteArrayView(utf8).isValidUtf8())
        return std::nullopt;
    DocumentJson document;
    document.m_texte = std::move(utf8);
    // In place: the text is ours (detached here if it was shared) and stays put.
    char* texte = document.m_texte.data();
    rapidjson::InsituStringStream flux(texte);
    Constructeur constructeur;
    rapidjson::Reader lecteur;
    // Iterative: no recursion, so no nesting can exhaust the stack. Without
    // kParseStopWhenDoneFlag anything but blanks after the value is an error.
    constexpr unsigned options =
        rapidjson::kParseInsituFlag | rapidjson::kParseIterativeFlag | rapidjson::kParseNumbersAsStringsFlag;
    const rapidjson::ParseResult resultat = lecteur.Parse<options>(flux, constructeur);
    // A NUL inside the text ends the in-place stream early: that is no JSON either.
    if (resultat.IsError() || flux.Tell() != static_cast<size_t>(document.m_texte.size()))
        return std::nullopt;
    document.m_racine = std::move(constructeur.racine);
    return document;
}

QByteArray DocumentJson::prendreTexte() &&
{
    m_racine = ValeurJson();
    return std::move(m_texte);
}

namespace Json {

QString texteBrut(const ValeurJson& valeur)
{
    switch (valeur.type) {
    case ValeurJson::Type::Null:
        return QStringLiteral("null");
    case ValeurJson::Type::Booleen:
    case ValeurJson::Type::Nombre:
    case ValeurJson::Type::Chaine:
        return Texte::depuisUtf8(valeur.brut);
    case ValeurJson::Type::Tableau:
    case ValeurJson::Type::Objet:
        return texteJson(valeur);
    }
    return QString();
}

QString texteJson(const ValeurJson& valeur)
{
    rapidjson::StringBuffer tampon;
    rapidjson::Writer<rapidjson::StringBuffer> ecrivain(tampon);
    ecrire(ecrivain, valeur);
    return QString::fromUtf8(tampon.GetString(), static_cast<qsizetype>(tampon.GetSize()));
}

QByteArray echapperChaine(const QString& texte)
{
    rapidjson::StringBuffer tampon;
    rapidjson::Writer<rapidjson::StringBuffer> ecrivain(tampon);
    const QByteArray t = Texte::versUtf8(texte);
    ecrivain.String(t.constData(), static_cast<rapidjson::SizeType>(t.size()));
    // Drop the quotes the writer put around the string.
    return QByteArray(tampon.GetString() + 1, static_cast<qsizetype>(tampon.GetSize()) - 2);
}

} // namespace Json
