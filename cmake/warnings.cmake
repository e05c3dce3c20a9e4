# glasspane_warnings: what every target of the project compiles with, clean of warnings; each
# links it. The whole build and the tools' own build (tools/) both include this file.
add_library(glasspane_warnings INTERFACE)
target_compile_options(glasspane_warnings INTERFACE -Wall -Wextra -Werror)
