#include "base/Configuration.h"

#include "base/Erreur.h"
#include "base/Limites.h"
#include "base/Texte.h"

#include <QFile>
#include <QFileInfo>

// Debian's SimpleIni keeps its template bodies behind this switch: this is the one
// translation unit that instantiates the reader.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

namespace {

struct Lecteur
{
    const CSimpleIniA& ini;

    void lire(const char* section, const char* cle, QString& valeur) const
    {
        const char* lue = ini.GetValue(section, cle, nullptr);
        if (!lue)
            return;
        valeur = Texte::depuisUtf8(lue);
        if (valeur.size() > Limites::LongueurMaxValeur)
            throw Erreur(
                QStringLiteral("La valeur %1 de la section [%2] du fichier de configuration est trop "
                               "longue : %3 caractères, %4 au plus. Le configurateur Quelt ne l’a "
                               "pas utilisée.")
                    .arg(QLatin1String(cle), QLatin1String(section))
                    .arg(valeur.size())
                    .arg(Limites::LongueurMaxValeur));
    }
};

} // namespace

Configuration lireConfiguration(const QByteArray& octets)
{
    // Decode once here, then hand SimpleIni UTF-8 without a BOM: it compares names
    // without regard to case and passes values through as bytes.
    const QByteArray utf8 = Texte::versUtf8(Texte::decoderFichierHote(octets));
    CSimpleIniA ini(/*unicode*/ false, /*multiKey*/ true, /*multiLine*/ false);
    ini.LoadData(utf8.constData(), static_cast<size_t>(utf8.size()));

    const Lecteur lecteur{ini};
    Configuration config;
    lecteur.lire("General", "Version", config.Version);
    lecteur.lire("General", "Configurateur", config.Marque);
    lecteur.lire("General", "Mode", config.Mode);
    lecteur.lire("Utilisateur", "Identifiant", config.Identifiant);
    lecteur.lire("Utilisateur", "MotDePasse", config.MotDePasse);
    lecteur.lire("Update", "DevisId", config.DevisId);
    lecteur.lire("RecordId", "Valeur", config.RecordId);
    lecteur.lire("Commande", "Numero", config.NumeroCommande);
    lecteur.lire("Commande", "Reference", config.ReferenceCommande);
    return config;
}

std::optional<Configuration> lireFichierConfiguration(const QString& chemin)
{
    const QFileInfo info(chemin);
    if (chemin.isEmpty() || !info.isFile())
        return std::nullopt;
    if (info.size() > Limites::TailleMaxConfiguration)
        throw Erreur(QStringLiteral("Le fichier de configuration %1 est trop volumineux : %2 octets, %3 au "
                                    "plus. Le configurateur Quelt ne l’a pas lu.")
                         .arg(Texte::citer(chemin))
                         .arg(info.size())
                         .arg(Limites::TailleMaxConfiguration));

    // A file that cannot be read gives the defaults, as an empty one does.
    QByteArray octets;
    QFile fichier(chemin);
    if (fichier.open(QIODevice::ReadOnly))
        octets = fichier.read(Limites::TailleMaxConfiguration + 1);
    if (octets.size() > Limites::TailleMaxConfiguration)
        octets.clear();
    return lireConfiguration(octets);
}

QString messageConfigurationManquante(const QString& chemin)
{
    return QStringLiteral("Le configurateur Quelt n'est pas configuré. Le fichier : ") +
           Texte::citer(chemin) + QStringLiteral(" n'existe pas.");
}
