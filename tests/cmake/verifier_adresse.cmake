# cmake -DADRESSE=... [-DEMAIL=...] -P verifier_adresse.cmake: fails exactly when the build
# would refuse ADRESSE as a base address, or, EMAIL given, as a base address with that
# service login.
include(${CMAKE_CURRENT_LIST_DIR}/../../cmake/Adresses.cmake)
set(ADRESSE_TESTEE "${ADRESSE}")
verifier_adresse_base(ADRESSE_TESTEE)
if(DEFINED EMAIL)
  set(EMAIL_SERVICE "${EMAIL}")
  verifier_compte_service(ADRESSE_TESTEE)
endif()
