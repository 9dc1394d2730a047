/* ANP: the fuel product codes of the national petroleum agency; a fuel item of a fiscal
   document carries the code (NOTAS_ITEMS.COD_ANP) and its description. */
CREATE TABLE ANP (
  ID         INTEGER NOT NULL,
  CODIGO     VARCHAR(9),
  DESCRICAO  VARCHAR(95),
  CONSTRAINT PK_ANP PRIMARY KEY (ID)
);

CREATE INDEX IDX_ANP_CODIGO ON ANP (CODIGO);
