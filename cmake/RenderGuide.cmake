# cmake -DMARKDOWN=markdown_py -DIN=guide.md -DOUT=guide.html -DVERSION=x.y -P RenderGuide.cmake
# A whole page around Python-Markdown's body, readable in any browser without
# a network: the style is inline and the pictures are relative to the page.
execute_process(
  COMMAND ${MARKDOWN} -e utf-8 -o html -x tables -x fenced_code ${IN}
  OUTPUT_VARIABLE body
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "Rendering ${IN} failed")
endif()
set(style "body{font-family:sans-serif;max-width:52em;margin:1em auto;padding:0 1em;line-height:1.45}\
img{max-width:100%;border:1px solid #ccc}code,pre{background:#f3f3f3}pre{padding:.5em;overflow-x:auto}\
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:.2em .5em;text-align:left}")
file(WRITE ${OUT} "<!DOCTYPE html>
<html lang=\"en\">
<head>
<meta charset=\"utf-8\">
<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">
<title>Varnel ${VERSION}: User Guide</title>
<style>${style}</style>
</head>
<body>
${body}
</body>
</html>
")
