/* TABELA_NCM: the NCM register (Mercosur common nomenclature), one row per code, with
   the tax data that sales and fiscal documents take from it: PIS and COFINS situations
   for sales and purchases with their rates and revenue-nature codes, the CEST, the IPI
   rate, the unadjusted MVA, the poverty-fund (FCP) rate in general and per destination
   state, and the IBS/CBS situation and classification. Rates are percentages.
   CLASS_TRIB_IBS_CBS: the IBS/CBS tax classifications the NCM rows refer to. */
CREATE TABLE CLASS_TRIB_IBS_CBS (
  CODIGO      VARCHAR(6) NOT NULL,
  DESCRICAO   VARCHAR(500),
  CONSTRAINT PK_CLASS_TRIB_IBS_CBS PRIMARY KEY (CODIGO)
);

CREATE TABLE TABELA_NCM (
  CODIGO                     VARCHAR(10) NOT NULL,
  DESCRICAO                  VARCHAR(500),
  CEST                       VARCHAR(7),
  CODIGO_CST_PIS             VARCHAR(2),
  CODIGO_CST_COFINS          VARCHAR(2),
  CODIGO_CST_PIS_ENTRADA     VARCHAR(2),
  CODIGO_CST_COFINS_ENTRADA  VARCHAR(2),
  PERC_PIS                   NUMERIC(9,4) DEFAULT 0,
  PERC_COFINS                NUMERIC(9,4) DEFAULT 0,
  NAT_RECEITA_PIS            VARCHAR(3),
  NAT_RECEITA_COFINS         VARCHAR(3),
  PERC_IPI                   NUMERIC(9,4) DEFAULT 0,
  PERC_MVA_ORIGINAL          NUMERIC(9,4) DEFAULT 0,
  PERC_FCP                   NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_AC                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_AL                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_AM                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_AP                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_BA                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_CE                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_DF                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_ES                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_GO                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_MA                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_MG                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_MS                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_MT                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_PA                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_PB                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_PE                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_PI                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_PR                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_RJ                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_RN                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_RO                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_RR                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_RS                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_SC                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_SE                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_SP                NUMERIC(9,4) DEFAULT 0,
  PERC_FCP_TO                NUMERIC(9,4) DEFAULT 0,
  CST_IBS_CBS                VARCHAR(3),
  CLASS_TRIB_IBS_CBS         VARCHAR(6),
  CONSTRAINT PK_TABELA_NCM PRIMARY KEY (CODIGO),
  CONSTRAINT FK_TABELA_NCM_CLASS_TRIB FOREIGN KEY (CLASS_TRIB_IBS_CBS) REFERENCES CLASS_TRIB_IBS_CBS (CODIGO)
);
