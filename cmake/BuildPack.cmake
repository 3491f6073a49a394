# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the data pack from the sources in data/ (run with cmake -P).
# The creation time comes from the last commit that touched data/, so the
# same sources give a byte-identical pack; SOURCE_DATE_EPOCH, when already
# set, wins.
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH})
  execute_process(
    COMMAND git -C "${SOURCE_DIR}" log -1 --format=%ct -- data
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE status ERROR_QUIET)
  if(status EQUAL 0 AND NOT epoch STREQUAL "")
    set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
  endif()
endif()
execute_process(
  COMMAND "${TUBEPACK}" build "${SOURCE_DIR}/data" -o "${OUTPUT}.new"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  file(REMOVE "${OUTPUT}.new")
  message(FATAL_ERROR "The database sources in data/ have errors; see the messages above.")
endif()
file(RENAME "${OUTPUT}.new" "${OUTPUT}")
