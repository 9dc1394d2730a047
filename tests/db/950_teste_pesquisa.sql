/* Used by the tests of the generic search dialog: a small register searched by code,
   name and city. */
CREATE TABLE TESTE_PESQUISA (
  CODIGO INTEGER NOT NULL,
  NOME   VARCHAR(40),
  CIDADE VARCHAR(30),
  CONSTRAINT PK_TESTE_PESQUISA PRIMARY KEY (CODIGO)
);
