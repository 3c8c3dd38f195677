/* Marks a name of the library's C ABI. The library is built with hidden visibility, so a name
 * without this mark stays inside it; `grep -rn CAMCGI_EXPORT` lists the whole ABI. Mark the
 * declaration and, when the definition stands inside namespace camcgi, the definition too:
 * GCC does not carry the mark of a global declaration to a definition in a namespace.
 * core_tests' Exports test checks that exactly the marked names are exported. */
#ifndef CAMCGI_EXPORT_H
#define CAMCGI_EXPORT_H

#define CAMCGI_EXPORT __attribute__((visibility("default")))

#endif
