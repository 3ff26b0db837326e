# Run by CPack after its own install and before it packs: compresses the man pages and the changelog
# as Debian wants them (gzip -9, no name or time stamp inside, so the package is reproducible).
file(GLOB_RECURSE documents
    ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/man/man1/*.1
    ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/share/doc/velmora/changelog)
foreach(document ${documents})
    execute_process(COMMAND gzip -9nf ${document} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
