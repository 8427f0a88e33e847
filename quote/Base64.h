#pragma once

#include <QByteArray>

namespace Base64 {

// The Base64 text (RFC 4648's standard alphabet) of the quote's picture decoded where
// it stands: no copy of a large text. Line breaks are ignored; any other character
// outside the alphabet, or misplaced padding, throws Erreur, as Qt's strict decoding
// refuses it.
QByteArray decoder(QByteArray texte);

} // namespace Base64
