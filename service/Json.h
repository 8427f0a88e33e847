#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <optional>
#include <vector>

// A JSON value as the platform wrote it: numbers keep their text (12.50 stays
// 12.50), members keep their order, duplicates included. Strings and numbers are
// views into the text of their DocumentJson (UTF-8, escapes resolved); they are
// decoded to QString only when read.
struct ValeurJson
{
    enum class Type
    {
        Null,
        Booleen,
        Nombre,
        Chaine,
        Tableau,
        Objet
    };

    Type type = Type::Null;
    QByteArrayView brut; // UTF-8 text of a boolean, number or string
    QByteArrayView nom;  // the member's name, for a value in an object's membres
    std::vector<ValeurJson> elements;
    std::vector<ValeurJson> membres;

    bool estObjet() const { return type == Type::Objet; }
    bool estTableau() const { return type == Type::Tableau; }
    // First member of that exact name, or nullptr (also when this is no object).
    const ValeurJson* membre(QByteArrayView nomCherche) const;
};

// A JSON text read in place: the document keeps the text, its values point into it.
class DocumentJson
{
public:
    // nullopt when the text is not one well-formed JSON value in UTF-8, or nests
    // deeper than Limites::ProfondeurMaxJson. Strings are unescaped inside the text
    // itself, so a large answer is never copied.
    static std::optional<DocumentJson> analyser(QByteArray utf8);

    const ValeurJson& racine() const { return m_racine; }

    // The text, for a last use in place (a Base64 member decoded where it stands);
    // the values are no longer valid afterwards.
    QByteArray prendreTexte() &&;

private:
    DocumentJson() = default;

    QByteArray m_texte;
    ValeurJson m_racine;
};

namespace Json {

// Plain text: a string without its quotes, a number as written, true/false/null as
// those words; an object or array as its JSON text.
QString texteBrut(const ValeurJson& valeur);

// The value written as JSON: a string inside double quotes, with JSON escapes.
QString texteJson(const ValeurJson& valeur);

// The content of a JSON string literal for texte (without the surrounding quotes).
QByteArray echapperChaine(const QString& texte);

} // namespace Json
