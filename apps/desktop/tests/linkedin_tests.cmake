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

set(linkedin_site_build_definitions
  PYLO_LINKEDIN_ORIGIN="https://www.linkedin.test" PYLO_LINKEDIN_DOMAIN="linkedin.test"
  PYLO_LINKEDIN_MEDIA_HOSTS="licdn.test"
  PYLO_LINKEDIN_TEST_CERT="${linkedin_cert_dir}/cert.pem"
  PYLO_LINKEDIN_TEST_HOSTS="www.linkedin.test,linkedin.test,media.licdn.test,elsewhere.test")
add_library(pylo_shell_linkedin_test STATIC ${shell_sources})
target_link_libraries(pylo_shell_linkedin_test PUBLIC pylo_toolkit pylo_webkitgtk)
target_compile_definitions(pylo_shell_linkedin_test PRIVATE ${linkedin_site_build_definitions})
add_dependencies(pylo_shell_linkedin_test linkedin-site-cert)
add_executable(pylo-desktop-linkedin-test ../src/main.cpp)
target_link_libraries(pylo-desktop-linkedin-test PRIVATE pylo_shell_linkedin_test pylo_fixture_assets)

# The whole LinkedIn road: the real web client, built against its own API server's port with a
# short sync pace (setup.sh builds it), in a program that talks to the fake site.
set(PYLO_LINKEDIN_E2E_API_PORT 3194)
set(PYLO_LINKEDIN_E2E_WEB_DIST "${PROJECT_SOURCE_DIR}/../../build/web-desktop-linkedin-e2e"
    CACHE PATH "The web client's desktop build with API_BASE http://localhost:3194 and a short LinkedIn sync pace")
pylo_embed_dist(pylo_linkedin_e2e_web_assets "${PYLO_LINKEDIN_E2E_WEB_DIST}" "pylo::generated::web_client_assets")
add_library(pylo_shell_linkedin_e2e STATIC ${shell_sources})
target_link_libraries(pylo_shell_linkedin_e2e PUBLIC pylo_toolkit pylo_webkitgtk)
target_compile_definitions(pylo_shell_linkedin_e2e PRIVATE ${linkedin_site_build_definitions}
  PYLO_API_BASE="http://localhost:${PYLO_LINKEDIN_E2E_API_PORT}")
add_dependencies(pylo_shell_linkedin_e2e linkedin-site-cert)
add_executable(pylo-desktop-linkedin-e2e ../src/main.cpp)
target_link_libraries(pylo-desktop-linkedin-e2e PRIVATE pylo_shell_linkedin_e2e pylo_linkedin_e2e_web_assets)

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

