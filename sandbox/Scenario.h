#pragma once

#include "sandbox/Images.h"
#include "sandbox/Surcharges.h"

#include <map>
#include <string>
#include <vector>

// The scenario file, applied at start and on every reset.
namespace Sandbox {

struct Scenario
{
    std::map<std::string, std::string> records;     // id -> record JSON text
    std::map<std::string, std::string> codesErreur; // id -> JSON value text
    std::vector<Surcharge> surcharges;              // oldest first
};

inline constexpr Images::Taille TailleImageDefaut{300, 200};

// Reads a scenario file; throws Erreur with the reason when it is wrong.
Scenario chargerScenario(const std::string& chemin, Images::Format formatDefaut);

// Puts the Base64 of a picture of that format and size wherever @IMAGE@ stands.
std::string remplacerImage(std::string texte, Images::Format format, Images::Taille taille);

} // namespace Sandbox
