#pragma once

#include "base/Erreur.h"
#include "quote/Image.h"
#include "service/ClientHttp.h"

#include <QByteArray>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

// What every target needs once: a Qt application object (picture readers), the
// program's limits, and quiet Qt messages.
inline void initialiserFuzz()
{
    static int argc = 1;
    static char nom[] = "fuzz";
    static char* argv[] = {nom, nullptr};
    static QCoreApplication application(argc, argv);
    static const bool fait = [] {
        qputenv("QT_LOGGING_RULES", "*=false");
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        Image::fixerLimiteAllocation();
        return true;
    }();
    (void)fait;
}

inline QByteArray octets(const uint8_t* donnees, size_t taille)
{
    return QByteArray(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille));
}

// An answer of status 200 with these bytes as its body.
inline ReponseHttp reponse200(const uint8_t* donnees, size_t taille)
{
    ReponseHttp reponse;
    reponse.statut = 200;
    reponse.corps = octets(donnees, taille);
    return reponse;
}

// A property the target checks: a failure is a finding, reported like a crash.
#define EXIGER(condition)                                                                                    \
    do {                                                                                                     \
        if (!(condition))                                                                                    \
            std::abort();                                                                                    \
    } while (false)
