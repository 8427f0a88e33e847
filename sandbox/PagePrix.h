#pragma once

#include "sandbox/Catalogue.h"

#include <string>
#include <vector>

// The pricing pages the user's browser shows: HTML forms, UTF-8, complete and usable
// without script.
namespace Sandbox::PagePrix {

// The quote form. recordMisAJour names the record being updated (empty for a new
// quote); problemes, when not empty, are listed above the form and beside their fields.
std::string formulaire(const std::string& jeton, const std::string& marque, const Catalogue::Saisie& saisie,
                       const std::string& recordMisAJour, const std::vector<Catalogue::Probleme>& problemes);

// Shown once the quote is stored: tells the user to go back to the program.
std::string confirmation(const std::string& marque, const std::string& recordId,
                         const Catalogue::Saisie& saisie, const Catalogue::Prix& prix);

std::string erreur(const std::string& titre, const std::string& message);

} // namespace Sandbox::PagePrix
