// The floor of the big-PNG press: only what no program can skip to turn the Base64
// of an 8-bit RGB PNG into a bitmap on the disk — the Base64 decoded, the pixel data
// inflated, each row copied into place (red and blue swapped), the file written and synced. No JSON, no
// network, no PNG filters undone, no checks. Usage: quelt-plancher ENTREE.b64 SORTIE.bmp
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/types.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    std::ifstream entree(argv[1], std::ios::binary | std::ios::ate);
    std::string texte(static_cast<size_t>(entree.tellg()), '\0');
    entree.seekg(0).read(texte.data(), static_cast<std::streamsize>(texte.size()));
    std::array<int8_t, 256> valeur;
    valeur.fill(-1);
    for (int i = 0; i < 64; ++i)
        valeur["ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/"[i]] =
            static_cast<int8_t>(i);
    auto* png = reinterpret_cast<uint8_t*>(texte.data()); // decoded over itself
    const size_t taille = texte.size() / 4 * 3;
    for (size_t i = 0, o = 0; i + 3 < texte.size(); i += 4, o += 3) {
        const uint32_t v = uint32_t(valeur[png[i]]) << 18 | uint32_t(valeur[png[i + 1]]) << 12 |
                           uint32_t(valeur[png[i + 2]] & 63) << 6 | uint32_t(valeur[png[i + 3]] & 63);
        png[o] = uint8_t(v >> 16), png[o + 1] = uint8_t(v >> 8), png[o + 2] = uint8_t(v);
    }
    const auto lire32 = [png](size_t p) {
        return uint32_t(png[p]) << 24 | png[p + 1] << 16 | png[p + 2] << 8 | png[p + 3];
    };
    const uint32_t largeur = lire32(16), hauteur = lire32(20);
    const size_t pas = (largeur * 3 + 3) & ~size_t(3);
    std::vector<uint8_t> ligne(1 + largeur * 3), sortie(pas);
    const uint32_t entete[] = {
        uint32_t(54 + pas * hauteur), 0,    54,   40, largeur, hauteur, 1 | 24 << 16, 0,
        uint32_t(pas * hauteur),      3780, 3780, 0,  0};
    const int f = open(argv[2], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (f < 0 || pwrite(f, "BM", 2, 0) != 2 || pwrite(f, entete, sizeof entete, 2) != sizeof entete)
        return 1;
    z_stream z{};
    inflateInit(&z);
    for (size_t p = 8; p + 8 <= taille; p += 12 + lire32(p)) // every IDAT chunk in turn
        if (std::memcmp(&png[p + 4], "IDAT", 4) == 0) {
            z.next_in = &png[p + 8], z.avail_in = lire32(p);
            while (z.avail_in > 0 && z.total_out < uint64_t(ligne.size()) * hauteur) {
                const uint64_t y = z.total_out / ligne.size();
                z.next_out = ligne.data() + z.total_out % ligne.size(),
                z.avail_out = uInt(ligne.size() - z.total_out % ligne.size());
                if (inflate(&z, Z_NO_FLUSH) < 0)
                    return 1;
                if (z.avail_out != 0)
                    continue;
                // A row complete: red and blue swapped, written at its place, bottom-up.
                for (uint8_t *s = ligne.data() + 1, *d = sortie.data(), *fin = d + largeur * 3; d < fin;
                     s += 3, d += 3)
                    d[0] = s[2], d[1] = s[1], d[2] = s[0];
                if (pwrite(f, sortie.data(), pas, off_t(54 + (hauteur - 1 - y) * pas)) != ssize_t(pas))
                    return 1;
            }
        }
    inflateEnd(&z);
    return fsync(f) != 0 || close(f) != 0;
}
