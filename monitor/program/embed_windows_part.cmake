# Writes the source that takes the windowed part's bytes into tgwatch.
# cmake -DPART=<part> -DOUTPUT=<source> -DTEMPLATE=<template> -P embed_windows_part.cmake
file(SHA256 "${PART}" PART_DIGEST)
set(PART_PATH "${PART}")
configure_file("${TEMPLATE}" "${OUTPUT}" @ONLY)
