# What the program says of itself on Windows (file properties, installer, Add/Remove
# Programs) and in the Debian packages.
set(QUELT_SOCIETE "Calvenor")
set(QUELT_PRODUIT "Configurateur QUELT")
set(QUELT_DESCRIPTION_FICHIER "Configurateur QUELT : chiffrage, vérification et commande")
set(QUELT_COPYRIGHT "© 2026 Calvenor")
# Windows versions have four numbers, installers three: 1.0 is 1.0.0.0 and 1.0.0.
set(QUELT_VERSION_NOMBRES)
foreach(partie MAJOR MINOR PATCH TWEAK)
  if("${PROJECT_VERSION_${partie}}" STREQUAL "")
    list(APPEND QUELT_VERSION_NOMBRES 0)
  else()
    list(APPEND QUELT_VERSION_NOMBRES ${PROJECT_VERSION_${partie}})
  endif()
endforeach()
list(JOIN QUELT_VERSION_NOMBRES "." QUELT_VERSION_FICHIER)
list(SUBLIST QUELT_VERSION_NOMBRES 0 3 QUELT_VERSION_INSTALLEUR)
list(JOIN QUELT_VERSION_INSTALLEUR "." QUELT_VERSION_INSTALLEUR)
