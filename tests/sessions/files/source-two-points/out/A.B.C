aaa
bbb
ccc
ddd
