
q