# One line registers a test executable: built from its sources, linked with
# QtTest, run offscreen under CTest and labelled with its subsystem.
#   tarvix_add_test(NAME test_db LABEL db SOURCES tst_database.cpp LIBS tarvix_db)
function(tarvix_add_test)
  cmake_parse_arguments(T "ALSO_ON_SERVER" "NAME;LABEL" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE Qt6::Test ${T_LIBS})
  set_target_properties(${T_NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tests)
  add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  set_tests_properties(${T_NAME} PROPERTIES
    LABELS ${T_LABEL}
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false"
    TIMEOUT 600)
  # Once more with every database the fixture makes on the test cluster.
  if(T_ALSO_ON_SERVER)
    add_test(NAME ${T_NAME}_on_server COMMAND ${T_NAME})
    set_tests_properties(${T_NAME}_on_server PROPERTIES
      LABELS postgres
      FIXTURES_REQUIRED postgres
      ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QT_LOGGING_RULES=qt.qpa.*=false;TARVIX_TEST_PG_SOCKET=${TARVIX_PG_SOCKET};TARVIX_TEST_ON_SERVER=1"
      TIMEOUT 600)
  endif()
endfunction()
