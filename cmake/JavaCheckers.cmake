# Small Java programs that tests run to check our output the way the game
# reads it (java.util.zip, java.util.Properties), compiled into one classes
# directory.
find_program(MARROWKIT_JAVAC javac)
find_program(MARROWKIT_JAVA java)
set(MARROWKIT_JAVA_CLASSES_DIR "${PROJECT_BINARY_DIR}/java-classes")
# The java command the tests run; empty without a runtime, which makes the
# tests that need one fail (scripts/install-deps installs a JDK).
set(MARROWKIT_JAVA_COMMAND "")
if(MARROWKIT_JAVA)
  set(MARROWKIT_JAVA_COMMAND "${MARROWKIT_JAVA}")
endif()

set(marrowkit_java_sources
  ${PROJECT_SOURCE_DIR}/src/pack_file/properties_file/tests/java/MarrowkitPropertiesLoadChecker.java
  ${PROJECT_SOURCE_DIR}/src/pressle_zip/tests/java/PressleZipEntryDigests.java
  ${PROJECT_SOURCE_DIR}/src/pressle_zip/tests/java/PressleZipEntryReader.java)
if(MARROWKIT_JAVAC)
  set(stamp "${MARROWKIT_JAVA_CLASSES_DIR}/.stamp")
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${MARROWKIT_JAVA_CLASSES_DIR}
    COMMAND ${MARROWKIT_JAVAC} -encoding UTF-8 -d ${MARROWKIT_JAVA_CLASSES_DIR} ${marrowkit_java_sources}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${marrowkit_java_sources}
    COMMENT "Compiling the Java checkers")
  add_custom_target(marrowkit_java_checkers DEPENDS ${stamp})
else()
  add_custom_target(marrowkit_java_checkers)
endif()
