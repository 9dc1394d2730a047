/* Commission ranges by the sale's discount percentage and average term in days, per kind of
   participant (TIPO_PARTICIPANTE "V" seller, "C" broker); every bound is inclusive and the
   first range in the order of DESC_INI, PRAZO_INI holding both gives PERC_COMISSAO.
   FORMA_PGTO is kept for the back office and takes no part in the lookup. */
CREATE SEQUENCE GEN_COMISSOES_FAIXAS_ID;

CREATE TABLE COMISSOES_FAIXAS (
  ID                 INTEGER NOT NULL,
  TIPO_PARTICIPANTE  CHAR(1) DEFAULT 'V' NOT NULL,
  DESC_INI           DOUBLE PRECISION DEFAULT 0,
  DESC_FIN           DOUBLE PRECISION DEFAULT 0,
  PRAZO_INI          INTEGER DEFAULT 0,
  PRAZO_FIN          INTEGER DEFAULT 0,
  PERC_COMISSAO      DOUBLE PRECISION DEFAULT 0,
  FORMA_PGTO         VARCHAR(2),
  CONSTRAINT PK_COMISSOES_FAIXAS PRIMARY KEY (ID)
);
CREATE INDEX IDX_COMISSOES_FAIXAS_TIPO ON COMISSOES_FAIXAS (TIPO_PARTICIPANTE, DESC_INI, PRAZO_INI);

/* The commission percentages of a product group for its seller, broker and manager: the sale
   screen copies them into each item, and a closing sums them per group. */
ALTER TABLE CLASSES
  ADD NCOMISSAO_VEND      NUMERIC(9,4) DEFAULT 0,
  ADD NCOMISSAO_CORRETOR  NUMERIC(9,4) DEFAULT 0,
  ADD NCOMISSAO_GERENTE   NUMERIC(9,4) DEFAULT 0;

/* The finance categories a receivable title may be filed under (kept by the back office). */
CREATE TABLE CATEGORIA (
  ACODCATEGORIA  INTEGER NOT NULL,
  ADESCRICAO     VARCHAR(40),
  CONSTRAINT PK_CATEGORIA PRIMARY KEY (ACODCATEGORIA)
);
