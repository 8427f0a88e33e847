#!/usr/bin/python3
"""Prices a quote on the sandbox's pricing page in Debian's Chromium, as a user would.

Usage: navigateur.py ADDRESS PIDS_FILE
Prints "browser: chromium", then one "ok   - ..." or "FAIL - ..." line per check.
Exit 0 when every check passed, 1 when one failed, 3 when Chromium could not be
started (nothing was submitted then). The process ids of chromedriver and Chromium
go to PIDS_FILE, one a line, so that the test can still stop them if this ends badly.
"""
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
ATTENTE_S = 20

# A stop from `timeout` must still run the clean-up below.
signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))

adresse, fichier_pids = sys.argv[1], sys.argv[2]
echecs = 0


def verifier(description, condition, detail=""):
    global echecs
    if condition:
        print(f"ok   - page: {description}", flush=True)
    else:
        echecs += 1
        print(f"FAIL - page: {description} {detail}".rstrip(), flush=True)
    return condition


def enfants(pid):
    trouves = []
    for entree in os.listdir("/proc"):
        if entree.isdigit():
            try:
                with open(f"/proc/{entree}/stat") as f:
                    stat = f.read()
            except OSError:
                continue
            # The name may hold blanks and parentheses: the parent follows the last ')'.
            if int(stat.rsplit(")", 1)[1].split()[1]) == pid:
                trouves.append(int(entree))
    return trouves


def vivant(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


def arreter(processus):
    """Stops one process, a Popen of ours or a bare pid: TERM, then KILL after 5 s."""
    if isinstance(processus, subprocess.Popen):
        processus.terminate()
        try:
            processus.wait(5)
        except subprocess.TimeoutExpired:
            processus.kill()
            processus.wait(5)
        return
    try:
        os.kill(processus, signal.SIGTERM)
        for _ in range(50):
            if not vivant(processus):
                return
            time.sleep(0.1)
        os.kill(processus, signal.SIGKILL)
    except ProcessLookupError:
        pass


def port_libre():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def demarrer(travail):
    """The WebDriver session, chromedriver's process and Chromium's pids; None when Chromium cannot start."""
    if not (os.access(CHROMIUM, os.X_OK) and os.access(CHROMEDRIVER, os.X_OK)):
        print(f"{CHROMIUM} or {CHROMEDRIVER} is missing", flush=True)
        return None
    try:
        from selenium import webdriver
        from selenium.webdriver.remote.remote_connection import RemoteConnection
    except ImportError as e:
        print(f"python3-selenium is missing: {e}", flush=True)
        return None
    # Started here rather than by Selenium, so that its pid is known before anything can hang.
    port = port_libre()
    journal = os.path.join(travail, "chromedriver.log")
    with open(journal, "wb") as sortie:
        pilote = subprocess.Popen([CHROMEDRIVER, f"--port={port}"], stdout=sortie, stderr=subprocess.STDOUT)
    with open(fichier_pids, "a") as f:
        f.write(f"{pilote.pid}\n")

    def echec(raison):
        print(raison, flush=True)
        with open(journal, errors="replace") as f:
            print("".join(f.readlines()[-5:]), end="", flush=True)
        arreter(pilote)
        return None

    for _ in range(100):
        if pilote.poll() is not None:
            break
        with socket.socket() as s:
            if s.connect_ex(("127.0.0.1", port)) == 0:
                break
        time.sleep(0.1)
    else:
        return echec("chromedriver does not answer")
    if pilote.poll() is not None:
        return echec("chromedriver ended at once")

    RemoteConnection.set_timeout(60)
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update", "--disable-sync",
                     f"--user-data-dir={os.path.join(travail, 'profil')}", "--window-size=1024,900"):
        options.add_argument(argument)
    try:
        navigateur = webdriver.Remote(command_executor=f"http://127.0.0.1:{port}", options=options)
    except Exception as e:
        return echec(f"Chromium did not start: {str(e).splitlines()[0] if str(e) else type(e).__name__}")
    chromium = enfants(pilote.pid)
    with open(fichier_pids, "a") as f:
        f.writelines(f"{pid}\n" for pid in chromium)
    print(f"browser: chromium {navigateur.capabilities.get('browserVersion', '')}".rstrip(), flush=True)
    return navigateur, pilote, chromium


def chiffrer(navigateur):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.support import expected_conditions as attendu
    from selenium.webdriver.support.ui import Select, WebDriverWait

    attente = WebDriverWait(navigateur, ATTENTE_S)
    navigateur.set_page_load_timeout(ATTENTE_S)

    def champ(identifiant):
        return navigateur.find_element(By.ID, identifiant)

    def saisir(identifiant, texte):
        element = champ(identifiant)
        element.clear()
        element.send_keys(texte)

    def soumettre():
        bouton = navigateur.find_element(By.CSS_SELECTOR, "button[type=submit]")
        bouton.click()
        attente.until(attendu.staleness_of(bouton))
        attente.until(lambda n: n.execute_script("return document.readyState") == "complete")

    navigateur.get(adresse)
    attente.until(attendu.presence_of_element_located((By.CSS_SELECTOR, "button[type=submit]")))
    verifier("the pricing form shows", navigateur.title.startswith("Chiffrage "), navigateur.title)
    noms = {i: champ(i).accessible_name for i in ("produit", "largeur", "hauteur", "quantite", "repere",
                                                    "option-oscillo")}
    verifier("each field is named by its label", noms == {
        "produit": "Produit", "largeur": "Largeur (mm)", "hauteur": "Hauteur (mm)", "quantite": "Quantité",
        "repere": "Repère (pièce, facultatif)", "option-oscillo": "Ouverture oscillo-battante (+ 68,00 €)"},
        noms)

    produit = Select(champ("produit"))
    produit.select_by_value("porte-fenetre-alu")
    tailles = (champ("largeur").get_property("value"), champ("hauteur").get_property("value"))
    verifier("choosing a product fills its default sizes", tailles == ("1400", "2150"), tailles)
    produit.select_by_value("fenetre-pvc")

    # Wrong width and quantity: both must be reported at once.
    saisir("largeur", "5")
    saisir("quantite", "0")
    saisir("repere", "Cuisine")
    champ("option-oscillo").click()
    soumettre()
    bandeaux = navigateur.find_elements(By.CSS_SELECTOR, "[role=alert]")
    verifier("wrong values: one error banner, announced", len(bandeaux) == 1 and bandeaux[0].is_displayed())
    cibles = [a.get_attribute("href").rsplit("#", 1)[-1]
              for a in navigateur.find_elements(By.CSS_SELECTOR, "[role=alert] li a")]
    verifier("wrong values: width and quantity listed together", cibles == ["largeur", "quantite"], cibles)
    invalides = [e.get_attribute("id") for e in navigateur.find_elements(By.CSS_SELECTOR, "[aria-invalid=true]")]
    verifier("wrong values: both fields marked", invalides == ["largeur", "quantite"], invalides)
    garde = (Select(champ("produit")).first_selected_option.get_attribute("value"),
             *(champ(i).get_property("value") for i in ("largeur", "hauteur", "quantite", "repere")),
             champ("option-oscillo").is_selected())
    verifier("wrong values: the entry kept as typed", garde == ("fenetre-pvc", "5", "1350", "0", "Cuisine", True),
             garde)

    saisir("largeur", "1200")
    saisir("quantite", "3")
    soumettre()
    attente.until(attendu.text_to_be_present_in_element((By.TAG_NAME, "h1"), "Chiffrage enregistré"))
    texte = navigateur.find_element(By.TAG_NAME, "body").text
    verifier("corrected: the quote is priced", "3 × Fenêtre PVC, 1200 × 1350 mm (Cuisine)." in texte, texte)
    prix = {ligne.find_element(By.TAG_NAME, "th").text: ligne.find_element(By.TAG_NAME, "td").text
            for ligne in navigateur.find_elements(By.CSS_SELECTOR, "table tr")}
    # (485.00 + 68.00 tilt-and-turn) × 3, 22 % off for the dealer, eco tax 6.25 a unit.
    verifier("corrected: public and dealer prices, eco tax", prix == {
        "Prix public": "1 659,00 €", "Prix revendeur": "1 294,02 €", "Éco-participation": "18,75 €"}, prix)


def main():
    travail = tempfile.mkdtemp(prefix="navigateur.")
    session = None
    try:
        session = demarrer(travail)
        if session is None:
            return 3
        try:
            chiffrer(session[0])
        except Exception as e:
            verifier("the page could be driven to its end", False, f"({type(e).__name__}: {e})".splitlines()[0])
        return 1 if echecs else 0
    finally:
        if session is not None:
            navigateur, pilote, chromium = session
            try:
                navigateur.quit()
            except Exception:
                pass
            for pid in chromium:
                arreter(pid)
            arreter(pilote)
        shutil.rmtree(travail, ignore_errors=True)


sys.exit(main())
