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
for nom, fichier in (("JPEG 1200x900", "realiste.jpg"), ("PNG 4000x3000", "bruit.png"),
                     ("JPEG 4000x3000", "bruit.jpg")):
    appui = mediane(f"appui {nom}", 0)
    im = mediane(f"ImageMagick {nom}", 0)
    taille = int(tailles[fichier]) / 1e6
    plancher = f"plancher {nom}"
    if plancher in mesures:
        p = mediane(plancher, 0)
        colonnes = f"{p * 1000:.0f} ms | {appui / p:.2f} × |"
        pic = f"{mib(plancher):.0f} MiB"
    else:
        colonnes, pic = "— | — |", "—"
    print(f"| {nom} | {taille:.1f} MB | {appui * 1000:.0f} ms | +{(appui - sans) * 1000:.0f} ms | {colonnes} "
          f"{im * 1000:.0f} ms | {appui / im:.2f} × | {mib('appui ' + nom):.0f} MiB | {pic} | "
          f"{mib('ImageMagick ' + nom):.0f} MiB |")
grosse = int(tailles["bruit.png"]) / (1024 * 1024)
print(f"\nMemory over the press without a picture, per MiB of Base64: PNG "
      f"{(mib('appui PNG 4000x3000') - mib('appui sans image')) / grosse:.2f} MiB, JPEG "
      f"{(mib('appui JPEG 4000x3000') - mib('appui sans image')) / (int(tailles['bruit.jpg']) / 1048576):.2f} MiB.")
