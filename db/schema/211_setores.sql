/* SETORES_EMP: the stock sectors of each company (PRODUTOS_ESTOQUE.SETOR_ID). TIPO is the
   kind of sector as two digits ("01" the sales floor). Owned by the back office, which
   has more columns. */
CREATE TABLE SETORES_EMP (
  ID           INTEGER NOT NULL,
  ACODEMPRESA  VARCHAR(2) NOT NULL,
  TIPO         VARCHAR(2),
  DESCRICAO    VARCHAR(40),
  CONSTRAINT PK_SETORES_EMP PRIMARY KEY (ID)
);
