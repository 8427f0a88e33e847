# Debian packages (cpack -G DEB in the build folder): the program, and the sandbox
# as a package of its own. Dependencies are computed from the binaries.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_VENDOR "${QUELT_SOCIETE}")
set(CPACK_PACKAGE_CONTACT "${QUELT_SOCIETE} <support@calvenor.example>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL programme sandbox)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_RELEASE 1)

set(CPACK_DEBIAN_PROGRAMME_PACKAGE_NAME configurateur-quelt)
# Each package's description is one text: its summary line, then its long description (a
# list here would be joined with ';'). The project's summary is set to the value CPack takes
# for "none", which it does not put in front of a component's own summary line.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_PROJECT_NAME} built using CMake")
string(CONCAT CPACK_COMPONENT_PROGRAMME_DESCRIPTION
    "Carries one step of a product quotation through the quotation platform\n"
    "Started by a host configurator with a result file and an INI configuration file,\n"
    "it retrieves a priced quote, checks a quotation or places an order, and writes\n"
    "the outcome as an XML result document.")
set(CPACK_DEBIAN_SANDBOX_PACKAGE_NAME quelt-sandbox)
string(CONCAT CPACK_COMPONENT_SANDBOX_DESCRIPTION
    "Stand-in quotation platform and gateway for configurateur-quelt\n"
    "A loopback HTTP server that answers like the quotation platform and the maker's\n"
    "gateway, with control endpoints to script its answers, for tests and demos.")
set(CPACK_DEBIAN_SANDBOX_PACKAGE_SECTION devel)
include(CPack)
