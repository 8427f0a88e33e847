#pragma once

#include <QtGlobal>

// The largest inputs the program accepts. Past any of them a run ends with a French
// message: nothing is sent with the value, nothing is written.
namespace Limites {

// The host's configuration file, and each of its values, in characters.
inline constexpr qint64 TailleMaxConfiguration = 1024 * 1024;
inline constexpr qsizetype LongueurMaxValeur = 2048;

// Body of any answer, as inflated for a compressed one. A run holds about one copy of
// it (the picture is decoded out of it in place), so this also bounds its memory.
inline constexpr qint64 TailleMaxReponse = 128 * 1024 * 1024;

// Nesting of JSON answers and of XML answers.
inline constexpr int ProfondeurMaxJson = 64;
inline constexpr int ProfondeurMaxXml = 64;

// Slowest transfer accepted: a request whose answer, from its first byte on, brings
// less than this over a whole time-out window fails like a time-out.
inline constexpr qint64 DebitMinOctetsParSeconde = 1024;

// Largest picture, as its decoded size at four bytes a pixel (4000 x 4000).
inline constexpr qint64 TailleMaxImage = 64 * 1024 * 1024;

// Values quoted in a message are cut to this many characters (a Windows path's
// usual limit, so that paths show whole).
inline constexpr qsizetype LongueurMaxCitation = 260;

} // namespace Limites
