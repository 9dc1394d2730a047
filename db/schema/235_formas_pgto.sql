/* FORMAS_PGTO: the payment forms, one row per two-character code ("00" is cash). Owned by
   the back office, which has many more columns; these are the ones read so far: whether
   a form counts as cash, may pay a picking list, and the title type of the receivable it
   creates ("F" to be invoiced). Flags are "T"/"F". */
CREATE TABLE FORMAS_PGTO (
  CODIGO                VARCHAR(2) NOT NULL,
  DESCRICAO             VARCHAR(30),
  IS_CASH               CHAR(1) DEFAULT 'F',
  PODE_EMITIR_ROMANEIO  CHAR(1) DEFAULT 'F',
  TIPO_DOC              VARCHAR(1) DEFAULT 'O',
  LINATIVO              CHAR(1) DEFAULT 'F',
  CONSTRAINT PK_FORMAS_PGTO PRIMARY KEY (CODIGO)
);
