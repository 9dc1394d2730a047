/* TABELA_IBPTAX: the approximate taxes of the goods and services sold (Lei 12.741/2012),
   as the tables published by IBPT give them: one row per item (NCM, NBS or LC 116 code) of
   an imported table, with its validity. The back-office program imports the tables; the
   cash-desk program reads the newest row in force (its id goes to TABPARAM.TABELA_IBPT_ID)
   and the rates its fiscal documents show. Rates are percentages. */
CREATE SEQUENCE TABELA_IBPTAX_IDGEN;

CREATE TABLE TABELA_IBPTAX (
  ID                  INTEGER NOT NULL,
  CODIGO              VARCHAR(10) NOT NULL,
  EX                  VARCHAR(3),
  TIPO                SMALLINT,          /* 0 NCM, 1 NBS, 2 LC 116 */
  DESCRICAO           VARCHAR(500),
  NACIONAL_FEDERAL    NUMERIC(7,2) DEFAULT 0,
  IMPORTADOS_FEDERAL  NUMERIC(7,2) DEFAULT 0,
  ESTADUAL            NUMERIC(7,2) DEFAULT 0,
  MUNICIPAL           NUMERIC(7,2) DEFAULT 0,
  DT_VIGENCIA_INI     DATE NOT NULL,     /* first day of validity */
  DT_VIGENCIA_FIN     DATE NOT NULL,     /* last day of validity */
  CHAVE               VARCHAR(10),
  VERSAO              VARCHAR(10),
  FONTE               VARCHAR(40),
  CONSTRAINT PK_TABELA_IBPTAX PRIMARY KEY (ID)
);

CREATE INDEX IDX_TABELA_IBPTAX_VIGENCIA ON TABELA_IBPTAX (DT_VIGENCIA_FIN);
CREATE INDEX IDX_TABELA_IBPTAX_CODIGO ON TABELA_IBPTAX (CODIGO, EX);

SET TERM ^ ;

/* The prices in force of a product, for the sale: those of the product's own row in
   PRODUTOS. A code registered in several companies takes the row of the lowest company
   code (the procedure is given no company). An unknown code gives no row. Not from a
   price table: E_TABELA is false. A back office that keeps price tables and promotions
   replaces this body; the program relies only on the parameter and the seven columns. */
CREATE OR ALTER PROCEDURE SP_GET_PRECOS_PRODUTO (ACODPRODUTO VARCHAR(20))
RETURNS (
  NPRECOVENDA      DOUBLE PRECISION,
  NPRECOVENDALIQ   DOUBLE PRECISION,
  NPRECO_A         DOUBLE PRECISION,
  NPRECO_B         DOUBLE PRECISION,
  NPRECOATACADO_AP DOUBLE PRECISION,
  NPRECOATACADO_AV DOUBLE PRECISION,
  E_TABELA         BOOLEAN)
AS
BEGIN
  FOR SELECT FIRST 1 NPRECOVENDA, NPRECOVENDALIQ, NPRECO_A, NPRECO_B, NPRECOATACADO_AP, NPRECOATACADO_AV
        FROM PRODUTOS
       WHERE ACODPRODUTO = :ACODPRODUTO
       ORDER BY ACODEMPRESA
        INTO :NPRECOVENDA, :NPRECOVENDALIQ, :NPRECO_A, :NPRECO_B, :NPRECOATACADO_AP, :NPRECOATACADO_AV
  DO
  BEGIN
    E_TABELA = FALSE;
    SUSPEND;
  END
END^

SET TERM ; ^
