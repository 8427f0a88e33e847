#pragma once

#include "sandbox/Images.h"

#include <string>
#include <vector>

namespace Sandbox {

struct Compte
{
    std::string email;
    std::string motDePasse;
};

// What the command line sets.
struct Options
{
    std::string hote = "127.0.0.1";
    int port = 0;                     // 0: any free port
    Compte service;                   // Basic credentials of the platform
    std::string cle;                  // Rodid-Issuer value of the platform
    std::vector<Compte> utilisateurs; // gateway users
    Images::Format formatImage = Images::Format::Png;
    std::string fichierJournal; // empty: no log file
    std::string certificatTls;  // with cleTls: serve https instead of http
    std::string cleTls;
    bool gzip = false; // compress text answers for clients that accept gzip
};

} // namespace Sandbox
