/* TABELA_IBPTAX_ITEMS: the rates of an imported approximate-tax table (TABELA_IBPTAX row
   of the table, whose id TABPARAM.TABELA_IBPT_ID names when in force), one row per NCM
   code (8 digits) and exception. The per-item tax calculation of a sale reads the federal
   rate for national or imported goods, the state and the municipal rate of the product's
   NCM in the table in force. Rates are percentages. The PIS, COFINS and per-state FCP
   rates it reads are TABELA_NCM's (206_ncm.sql). */
CREATE SEQUENCE TABELA_IBPTAX_ITEMS_IDGEN;

CREATE TABLE TABELA_IBPTAX_ITEMS (
  ID            INTEGER NOT NULL,
  TABELA_ID     INTEGER NOT NULL,
  CODIGO        VARCHAR(10) NOT NULL,
  EX            VARCHAR(3),
  ALIQ_NAC_FED  NUMERIC(7,2) DEFAULT 0,
  ALIQ_IMP_FED  NUMERIC(7,2) DEFAULT 0,
  ALIQ_EST      NUMERIC(7,2) DEFAULT 0,
  ALIQ_MUN      NUMERIC(7,2) DEFAULT 0,
  CONSTRAINT PK_TABELA_IBPTAX_ITEMS PRIMARY KEY (ID),
  CONSTRAINT FK_TABELA_IBPTAX_ITEMS_TABELA FOREIGN KEY (TABELA_ID) REFERENCES TABELA_IBPTAX (ID) ON DELETE CASCADE
);

/* a sale line looks its NCM up in the table in force */
CREATE INDEX IDX_TABELA_IBPTAX_ITEMS_CODIGO ON TABELA_IBPTAX_ITEMS (CODIGO, TABELA_ID);
