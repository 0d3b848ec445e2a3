# Included by the scripts that write SHA256SUMS beside the packages, after
# the last of them has written it: its signature, by the key the release
# maker names in KX_SIGNING_KEY (its fingerprint, or anything gpg's
# --local-user takes), from the keyring of GNUPGHOME; and the public key
# beside it, for the integrator's check by fingerprint. Without a key, no
# signature, and none left from an earlier run.
set(signature "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS.asc")
set(public_key "${CPACK_PACKAGE_DIRECTORY}/${CPACK_PACKAGE_NAME}-signing-key.asc")
file(REMOVE "${signature}" "${public_key}")
if(NOT "$ENV{KX_SIGNING_KEY}" STREQUAL "")
  find_program(gpg gpg REQUIRED)
  execute_process(COMMAND "${gpg}" --batch --yes --armor --local-user "$ENV{KX_SIGNING_KEY}" --detach-sign
                          --output "${signature}" "${CPACK_PACKAGE_DIRECTORY}/SHA256SUMS"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${gpg}" --batch --armor --export "$ENV{KX_SIGNING_KEY}" OUTPUT_FILE "${public_key}"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()
