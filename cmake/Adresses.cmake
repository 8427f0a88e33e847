# Deployment data checked at configure time.
# The sandbox's own service account: the default login, good only against the sandbox.
set(EMAIL_SERVICE_EXEMPLE "service@calvenor.example")
# A loopback origin: this machine only (the sandbox).
set(ADRESSE_LOCALE_REGEX "^https?://(127\\.[0-9]+\\.[0-9]+\\.[0-9]+|localhost|\\[::1\\])(:[0-9]+)?$")

# Service credentials never travel in clear: a base address must be https,
# or plain http to this machine's loopback only (the sandbox).
function(verifier_adresse_base variable)
  set(adresse "${${variable}}")
  if(adresse MATCHES "^https://[^/]+$")
    return()
  endif()
  if(adresse MATCHES "${ADRESSE_LOCALE_REGEX}")
    return()
  endif()
  message(FATAL_ERROR
    "${variable}=\"${adresse}\" is not allowed: give an https:// origin without a path "
    "(plain http:// only to a loopback address such as http://127.0.0.1:8631).")
endfunction()

# A build for a real platform (any base address off this machine) with the sandbox's example
# login would send the platform a login it does not know: refused. Arguments: the variables
# holding the base addresses.
function(verifier_compte_service)
  foreach(variable IN LISTS ARGN)
    if(NOT "${${variable}}" MATCHES "${ADRESSE_LOCALE_REGEX}" AND "${EMAIL_SERVICE}" STREQUAL "${EMAIL_SERVICE_EXEMPLE}")
      message(FATAL_ERROR
        "EMAIL_SERVICE is still the sandbox's example login \"${EMAIL_SERVICE_EXEMPLE}\", but "
        "${variable}=\"${${variable}}\" is not a loopback address: a build for a real platform "
        "needs its service login, -DEMAIL_SERVICE=… (docs/integration.md).")
    endif()
  endforeach()
endfunction()
