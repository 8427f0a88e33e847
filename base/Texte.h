#pragma once

#include <QByteArray>
#include <QString>

// The one place where text crosses the program's edges. Inside, text is QString;
// bytes exist only in files read or written and in HTTP bodies.
namespace Texte {

// Text file from a host: BOM-marked UTF-8/UTF-16/UTF-32 as marked, otherwise UTF-8
// when the bytes are valid UTF-8, otherwise Windows-1252 (what a Windows host writes).
QString decoderFichierHote(const QByteArray& octets);

// Windows-1252 bytes as text, the same on every platform (no ICU needed).
QString depuisWindows1252(QByteArrayView octets);

// True when the bytes are well-formed UTF-8 (an empty array is).
bool estUtf8Valide(const QByteArray& octets);

QByteArray versUtf8(const QString& texte);
// UTF-8 to text, keeping a leading U+FEFF: Qt's fromUtf8 takes it for a byte-order
// mark and drops it, but inside a value it is a character like any other.
QString depuisUtf8(QByteArrayView octets);

// ISO-8859-1 bytes; a character outside it becomes a numeric character reference
// (&#8217;), so an XML document stays right under its declared encoding.
QByteArray versLatin1AvecReferences(const QString& texte);

// An HTTP body as text: the charset of its Content-Type when Qt knows it, else UTF-8
// when valid, else Windows-1252.
QString decoderCorpsHttp(const QByteArray& corps, const QByteArray& typeContenu);

// The same body as UTF-8 bytes. A body that already is valid UTF-8 and declares no
// other charset comes back as it is, without a copy.
QByteArray corpsHttpEnUtf8(QByteArray corps, const QByteArray& typeContenu);

// A value as it may be quoted in a message: at most Limites::LongueurMaxCitation
// characters, a longer one cut with "…" and its length.
QString citer(const QString& valeur);

} // namespace Texte
