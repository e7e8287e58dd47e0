# Turns a binary file into a C++ source defining its bytes and their count:
#   cmake -DINPUT=logo.png -DOUTPUT=LogoData.cpp [-DSYMBOL=kLogoPng] -P EmbedFile.cmake
# defines Varnel::kLogoPng[] and Varnel::kLogoPngSize.
if(NOT SYMBOL)
  set(SYMBOL kLogoPng)
endif()
file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hexLength)
math(EXPR size "${hexLength} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "(0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,0x..,)" "\\1\n    " bytes "${bytes}")
file(WRITE "${OUTPUT}" "// Generated from ${INPUT}; do not edit.\n#include <cstddef>\n\nnamespace Varnel {\nextern const unsigned char ${SYMBOL}[] = {\n    ${bytes}\n};\nextern const std::size_t ${SYMBOL}Size = ${size};\n}  // namespace Varnel\n")
