# NEWS heads each release with "VERSION, DATE" (YYYY-MM-DD), or "VERSION,
# unreleased" while it is made: its top entry must name the version
# project() states, and the manual page takes its date from that entry
# ("not yet released" while it is made).
# Sets SORTKEYS_MANUAL_PAGE, the page configured with both.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/NEWS)
file(STRINGS ${PROJECT_SOURCE_DIR}/NEWS sortkeys_news_top REGEX "^[0-9]+\\.[0-9]+\\.[0-9]+, " LIMIT_COUNT 1)
if(NOT sortkeys_news_top MATCHES "^([0-9.]+), (unreleased|([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9]))$")
  message(FATAL_ERROR "NEWS: the top entry's heading is \"${sortkeys_news_top}\", not \"VERSION, YYYY-MM-DD\" "
                      "or \"VERSION, unreleased\"")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
  message(FATAL_ERROR "NEWS: the top entry is ${CMAKE_MATCH_1}, but project() states ${PROJECT_VERSION}")
endif()
if(CMAKE_MATCH_2 STREQUAL "unreleased")
  # mdoc takes any three words for a date, and today's date for fewer.
  set(SORTKEYS_MANUAL_DATE "not yet released")
else()
  set(sortkeys_months January February March April May June July August September October November December)
  math(EXPR sortkeys_month "${CMAKE_MATCH_4} - 1")
  math(EXPR sortkeys_day "${CMAKE_MATCH_5}")
  list(GET sortkeys_months ${sortkeys_month} sortkeys_month)
  set(SORTKEYS_MANUAL_DATE "${sortkeys_month} ${sortkeys_day}, ${CMAKE_MATCH_3}")
endif()
set(SORTKEYS_MANUAL_PAGE ${PROJECT_BINARY_DIR}/sortkeys/sortkeys.1)
configure_file(${PROJECT_SOURCE_DIR}/sortkeys/sortkeys.1.in ${SORTKEYS_MANUAL_PAGE} @ONLY)
