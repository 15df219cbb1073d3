# Warnings and sanitizers for every target of the project.
option(ZK_SANITIZE "Build with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)
option(ZK_WERROR "Treat warnings as errors" OFF)

add_compile_options(-Wall -Wextra)
if(ZK_WERROR)
  add_compile_options(-Werror)
endif()

if(ZK_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer
                      -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

# Product identity, compiled in where the version resource would be.
set(ZK_PRODUCT_NAME "ZKViewer")
set(ZK_COMPANY_NAME "Zelkor")
set(ZK_COPYRIGHT "Copyright (C) 2026 Zelkor")
set(ZK_DESCRIPTION "ZKViewer dash camera viewer")
