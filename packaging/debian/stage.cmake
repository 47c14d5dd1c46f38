# Run by the install rules; does something only for the Debian package, where cpack
# sets QANDOR_DEBIAN_LAYOUT: compresses the man page and the documents (gzip -9n, so
# no name or time goes into them), and writes the changelog in Debian's form and the
# copyright file (the project's line and the third-party notices).
if(NOT QANDOR_DEBIAN_LAYOUT)
    return()
endif()

set(root "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
set(doc "${root}/${QANDOR_DOC_DIR}")

find_program(GZIP gzip REQUIRED)
function(compress file)
    execute_process(COMMAND "${GZIP}" -9nf "${file}" RESULT_VARIABLE failed)
    if(failed)
        message(FATAL_ERROR "gzip failed on ${file}")
    endif()
endfunction()

compress("${root}/${QANDOR_MAN_DIR}/man1/qandor-extract.1")

# A native package's changelog is in Debian's form; it points to CHANGELOG.md. Its
# date is the build's time (SOURCE_DATE_EPOCH, which string(TIMESTAMP) honours).
string(TIMESTAMP date "%a, %d %b %Y %H:%M:%S +0000" UTC)
file(WRITE "${doc}/changelog" "qandor (${QANDOR_VERSION}) unstable; urgency=medium

  * Qandor ${QANDOR_VERSION}: see /usr/share/doc/qandor/CHANGELOG.md.gz for what
    it does and what changed.

 -- ${QANDOR_PACKAGE_CONTACT}  ${date}
")
compress("${doc}/changelog")
compress("${doc}/CHANGELOG.md")
compress("${doc}/README.md")
file(READ "${QANDOR_SOURCE_DIR}/THIRD_PARTY_NOTICES.md" notices)
file(WRITE "${doc}/copyright" "Qandor\n\n${QANDOR_COPYRIGHT}\n\n${notices}")
