"""Prints the benchmark table from the measurements (case, seconds, peak KiB)."""
import statistics
import sys

mesures = {}
for ligne in open(sys.argv[1], encoding="utf-8"):
    cas, secondes, ko = ligne.rstrip("\n").split("\t")
    mesures.setdefault(cas, []).append((float(secondes), int(ko)))
tailles = dict(p.split("=") for p in sys.argv[2].split())


def mediane(cas, i):
    return statistics.median(m[i] for m in mesures[cas])


def mib(cas):
    return mediane(cas, 1) / 1024


n = min(len(v) for v in mesures.values())
print(f"Medians of {n} runs.\n")
print("| run | floor | median | ratio | goal | peak memory |")
print("|---|---|---|---|---|---|")
for cas, but in (("commande", 1.03), ("verification", 1.04)):
    t = mediane(cas, 0)
    print(f"| {cas} | 1.500 s | {t:.3f} s | {t / 1.5:.3f} × | ≤ {but} × | {mib(cas):.0f} MiB |")
print()
sans = mediane("appui sans image", 0)
print("| press | picture (Base64) | press | over no picture | floor | press / floor | ImageMagick | "
      "press / ImageMagick | peak memory | floor peak | ImageMagick peak |")
print("|---|---|---|---|---|---|---|---|---|---|---|")
print(f"| no picture | — | {sans * 1000:.0f} ms | — | — | — | — | — | {mib('appui sans image'):.0f} MiB | — | — |")
for nom, fichier, cas in (("JPEG 1200x900", "realiste.jpg", "JPEG 1200x900"),
                         ("PNG 4000x3000", "bruit.png", "PNG 4000x3000"),
                         ("PNG 4000x3000, gzip", "bruit.png", "PNG 4000x3000 gzip"),
                         ("JPEG 4000x3000", "bruit.jpg", "JPEG 4000x3000")):
    if f"appui {cas}" not in mesures:
        continue
    appui = mediane(f"appui {cas}", 0)
    # ImageMagick reads a file: the same figure with or without gzip on the wire.
    im_cas = f"ImageMagick {nom.split(',')[0]}"
    im = mediane(im_cas, 0)
    taille = f"{int(tailles[fichier]) / 1e6:.1f} MB"
    if cas.endswith("gzip"):
        taille += f" ({int(tailles['record-6002.gz']) / 1e6:.1f} MB gzip)"
    plancher = f"plancher {cas}"
    if plancher in mesures:
        p = mediane(plancher, 0)
        colonnes = f"{p * 1000:.0f} ms | {appui / p:.2f} × |"
        pic = f"{mib(plancher):.0f} MiB"
    else:
        colonnes, pic = "— | — |", "—"
    print(f"| {nom} | {taille} | {appui * 1000:.0f} ms | +{(appui - sans) * 1000:.0f} ms | {colonnes} "
          f"{im * 1000:.0f} ms | {appui / im:.2f} × | {mib('appui ' + cas):.0f} MiB | {pic} | "
          f"{mib(im_cas):.0f} MiB |")
grosse = int(tailles["bruit.png"]) / (1024 * 1024)
print(f"\nMemory over the press without a picture, per MiB of Base64: PNG "
      f"{(mib('appui PNG 4000x3000') - mib('appui sans image')) / grosse:.2f} MiB, JPEG "
      f"{(mib('appui JPEG 4000x3000') - mib('appui sans image')) / (int(tailles['bruit.jpg']) / 1048576):.2f} MiB.")
if "appui PNG 4000x3000 gzip" in mesures:
    print(f"Big PNG's press over gzip against identity: peak memory "
          f"{mib('appui PNG 4000x3000 gzip'):.0f} MiB against {mib('appui PNG 4000x3000'):.0f} MiB, "
          f"time {mediane('appui PNG 4000x3000 gzip', 0) * 1000:.0f} ms against "
          f"{mediane('appui PNG 4000x3000', 0) * 1000:.0f} ms.")
