# cmake -DSOURCE=... -DESSAI=folder -P configurer_sans_compte.cmake: configures SOURCE for
# https addresses without giving EMAIL_SERVICE; passes when the configure fails and says why.
file(REMOVE_RECURSE "${ESSAI}")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${ESSAI}" -G Ninja -DQUELT_TESTS=OFF -DQUELT_SANDBOX=OFF
          -DADRESSE_API_PLATEFORME=https://api.plateforme.example -DADRESSE_PASSERELLE=https://passerelle.example
  RESULT_VARIABLE code OUTPUT_VARIABLE sortie ERROR_VARIABLE erreurs)
file(REMOVE_RECURSE "${ESSAI}")
if(code EQUAL 0)
  message(FATAL_ERROR "configured without a service login for https addresses:\n${sortie}")
endif()
# CMake wraps the message at its own width.
string(REGEX REPLACE "[ \n]+" " " erreurs "${erreurs}")
if(NOT erreurs MATCHES "EMAIL_SERVICE is still the sandbox's example login \"service@calvenor.example\", but ADRESSE_API_PLATEFORME")
  message(FATAL_ERROR "the configure failed for another reason:\n${erreurs}")
endif()
message(STATUS "refused as it should: ${erreurs}")
