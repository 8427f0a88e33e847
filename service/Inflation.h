#pragma once

#include <QByteArray>
#include <QtGlobal>
#include <memory>
#include <optional>

struct z_stream_s;

// Undoes an answer's Content-Encoding as its bytes arrive, straight into the body's
// buffer, never past a bound on the decoded size. Qt would inflate by itself but then
// takes a compressed answer cut short for a complete one; here the end of the
// compressed stream is known.
class Inflation
{
public:
    enum class Codage
    {
        Aucun,
        Gzip,
        // zlib-wrapped as HTTP says, or raw deflate as some servers send it.
        Deflate
    };
    enum class Etat
    {
        Correcte,
        TropGrande,
        Invalide
    };

    // The coding a Content-Encoding value names; nothing for one not handled (br, zstd,
    // or several codings in a row).
    static std::optional<Codage> codage(const QByteArray& contentEncoding);

    Inflation(Codage codage, qint64 tailleMax);
    ~Inflation();
    Inflation(const Inflation&) = delete;
    Inflation& operator=(const Inflation&) = delete;

    // Appends what these bytes decode to, never past the bound. Past the bound or on
    // bad data, the state stays so and nothing more is taken.
    Etat ajouter(const char* octets, qint64 taille, QByteArray& sortie);

    // Whether what came so far ends exactly at the end of a compressed stream (always
    // so without coding). Nothing at all counts as complete: an empty body.
    bool complete() const;

private:
    Etat inflater(const char* octets, qint64 taille, QByteArray& sortie);

    Codage m_codage;
    qint64 m_tailleMax;
    std::unique_ptr<z_stream_s> m_flux;
    bool m_ouvert = false;
    bool m_finFlux = false;
    qint64 m_recus = 0;
    Etat m_etat = Etat::Correcte;
    // Deflate: the first two bytes tell a zlib header from raw data.
    QByteArray m_debut;
};
