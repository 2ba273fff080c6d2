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

add_library(pylo_shell_linkedin_test STATIC ${shell_sources})
target_link_libraries(pylo_shell_linkedin_test PUBLIC pylo_toolkit pylo_webkitgtk)
target_compile_definitions(pylo_shell_linkedin_test PRIVATE
  PYLO_LINKEDIN_ORIGIN="https://www.linkedin.test" PYLO_LINKEDIN_DOMAIN="linkedin.test"
  PYLO_LINKEDIN_MEDIA_HOSTS="licdn.test"
  PYLO_LINKEDIN_TEST_CERT="${linkedin_cert_dir}/cert.pem"
  PYLO_LINKEDIN_TEST_HOSTS="www.linkedin.test,linkedin.test,media.licdn.test,elsewhere.test")
add_dependencies(pylo_shell_linkedin_test linkedin-site-cert)
add_executable(pylo-desktop-linkedin-test ../src/main.cpp)
target_link_libraries(pylo-desktop-linkedin-test PRIVATE pylo_shell_linkedin_test pylo_fixture_assets)

set(linkedin_test_definitions
  PYLO_LINKEDIN_SITE="${linkedin_site_dir}/server.mjs"
  PYLO_LINKEDIN_CERT_DIR="${linkedin_cert_dir}")
target_compile_definitions(pylo-integration-tests PRIVATE ${linkedin_test_definitions})
add_dependencies(pylo-integration-tests linkedin-site-cert)
target_compile_definitions(pylo-e2e-tests PRIVATE ${linkedin_test_definitions}
  PYLO_DESKTOP_LINKEDIN="$<TARGET_FILE:pylo-desktop-linkedin-test>")
add_dependencies(pylo-e2e-tests pylo-desktop-linkedin-test)

