# The LinkedIn tests: a build of the program that talks to the fake LinkedIn site
# (dev/linkedin-site) and trusts its test certificate, made here at build time; the default build
# trusts no extra certificate.
set(linkedin_site_dir "${PROJECT_SOURCE_DIR}/../../dev/linkedin-site")
set(linkedin_cert_dir "${CMAKE_CURRENT_BINARY_DIR}/linkedin-site")
add_custom_command(
  OUTPUT "${linkedin_cert_dir}/cert.pem" "${linkedin_cert_dir}/key.pem"
  COMMAND node "${linkedin_site_dir}/cert.mjs" "${linkedin_cert_dir}"
  DEPENDS "${linkedin_site_dir}/cert.mjs"
  COMMENT "Making the fake LinkedIn site's test certificate"
  VERBATIM)
add_custom_target(linkedin-site-cert DEPENDS "${linkedin_cert_dir}/cert.pem")

pylo_test_program(pylo-desktop-linkedin-test linkedin_site.cpp pylo_fixture_assets)
target_compile_definitions(pylo-desktop-linkedin-test PRIVATE PYLO_LINKEDIN_TEST_CERT="${linkedin_cert_dir}/cert.pem")
add_dependencies(pylo-desktop-linkedin-test linkedin-site-cert)

# The whole LinkedIn road: the real web client, built against its own API server's port with a
# short sync pace (setup.sh builds it), in a program that talks to the fake site.
set(PYLO_LINKEDIN_E2E_API_PORT 3194)
set(PYLO_LINKEDIN_E2E_WEB_DIST "${PROJECT_SOURCE_DIR}/../../build/web-desktop-linkedin-e2e"
    CACHE PATH "The web client's desktop build with API_BASE http://localhost:3194 and a short LinkedIn sync pace")
pylo_embed_dist(pylo_linkedin_e2e_web_assets "${PYLO_LINKEDIN_E2E_WEB_DIST}" "pylo::generated::web_client_assets"
                PYLO_LINKEDIN_E2E_WEB_DIST "run ./scripts/setup.sh first")
pylo_test_program(pylo-desktop-linkedin-e2e linkedin_e2e.cpp pylo_linkedin_e2e_web_assets)
target_compile_definitions(pylo-desktop-linkedin-e2e PRIVATE
  PYLO_E2E_API_BASE="http://localhost:${PYLO_LINKEDIN_E2E_API_PORT}"
  PYLO_LINKEDIN_TEST_CERT="${linkedin_cert_dir}/cert.pem")
add_dependencies(pylo-desktop-linkedin-e2e linkedin-site-cert)

set(linkedin_test_definitions
  PYLO_LINKEDIN_SITE="${linkedin_site_dir}/server.mjs"
  PYLO_LINKEDIN_CERT_DIR="${linkedin_cert_dir}")
target_compile_definitions(pylo-integration-tests PRIVATE ${linkedin_test_definitions})
add_dependencies(pylo-integration-tests linkedin-site-cert)
target_compile_definitions(pylo-e2e-tests PRIVATE ${linkedin_test_definitions}
  PYLO_DESKTOP_LINKEDIN="$<TARGET_FILE:pylo-desktop-linkedin-test>"
  PYLO_DESKTOP_LINKEDIN_E2E="$<TARGET_FILE:pylo-desktop-linkedin-e2e>"
  PYLO_LINKEDIN_E2E_API_PORT=${PYLO_LINKEDIN_E2E_API_PORT})
# The road's test reads what the API server stored straight from its database file.
find_package(SQLite3 REQUIRED)
target_link_libraries(pylo-e2e-tests PRIVATE SQLite::SQLite3)
add_dependencies(pylo-e2e-tests pylo-desktop-linkedin-test pylo-desktop-linkedin-e2e)

