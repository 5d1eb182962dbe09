
fFIND.TXT
cat
q