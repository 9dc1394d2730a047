/* Generators of the program's keys. Values are drawn outside transactions. */
CREATE SEQUENCE NOTAS_IDGEN;
