/* CONTASRECEBER: the receivable titles, one row per amount a customer owes the shop (an
   instalment on account, a cheque, a card administrator's receivable, a bank slip). Shared
   with the back office, which settles them. STATUS "A" open, "B" settled, "C" cancelled;
   SITUACAO "E" for a new title. ID comes from CR_IDGEN, drawn by the module when a new row
   is posted without one. Amounts are written already rounded to the cent. Dates are
   TIMESTAMP; DATA_VENCTO_REAL is the first business day on or after DATA_VENCTO and the
   one lateness is counted from. Flags are one character, "T" or "F" (LENVIARCONTA read as
   a Boolean). VENDA_ID is the sale's NOTAS.ID, PEDIDO_ID its order; the titles of a sale
   or order are found within the company, hence the two compound indexes. */
CREATE SEQUENCE CR_IDGEN;

CREATE TABLE CONTASRECEBER (
  ID                   INTEGER NOT NULL,
  ACODEMPRESA          VARCHAR(2),
  DOCUMENTO            VARCHAR(30),
  /* "C" cheque, "D" duplicata, "T" card, "B" bank slip, ... */
  TIPO_DOC             CHAR(1),
  CLIENTE_ID           INTEGER,
  VENDA_ID             INTEGER,
  PEDIDO_ID            INTEGER,
  DATA_EMISSAO         TIMESTAMP,
  DATA_VENCTO          TIMESTAMP,
  DATA_VENCTO_REAL     TIMESTAMP,
  DATA_PGTO            TIMESTAMP,
  STATUS               CHAR(1) DEFAULT 'A',
  STATUS_ANT           CHAR(1),
  SITUACAO             CHAR(1),
  VALOR_NOMINAL        DOUBLE PRECISION DEFAULT 0,
  VALOR_ORIGINAL       DOUBLE PRECISION DEFAULT 0,
  JUROS                DOUBLE PRECISION DEFAULT 0,
  /* a fixed fine when not 0 */
  MULTA                DOUBLE PRECISION DEFAULT 0,
  DESCONTO             DOUBLE PRECISION DEFAULT 0,
  VR_ABATIMENTO        DOUBLE PRECISION DEFAULT 0,
  VALOR_PAGO           DOUBLE PRECISION DEFAULT 0,
  BANCO                VARCHAR(10),
  AGENCIA              VARCHAR(10),
  CONTA_NO             VARCHAR(20),
  CHEQUE_NO            VARCHAR(20),
  CHEQUE_C3            VARCHAR(5),
  EMIT_CHQ_ID          INTEGER,
  CATEGORIA_ID         INTEGER,
  CONTA_ID             INTEGER,
  CONTA_CRED_ID        INTEGER,
  CONTA_DEB_ID         INTEGER,
  PARENT_ID            INTEGER,
  FATURA_ID            INTEGER,
  OBSERVACAO           VARCHAR(500),
  AOBS_ADICIONAL       VARCHAR(2000),
  LENVIARCONTA         CHAR(1) DEFAULT 'T',
  DESDOBRAMENTO        VARCHAR(10),
  DATA_HORA_ATUAL      TIMESTAMP,
  LANC_AUTOM           CHAR(1),
  NOSSO_NUMERO         INTEGER,
  AGENTE_COBRANCA_ID   INTEGER,
  CRT_REDE_ADQ         VARCHAR(60),
  CRT_NSU              VARCHAR(20),
  CRT_NUM_AUTZ         VARCHAR(20),
  CRT_NOME_ADM         VARCHAR(60),
  RECBTO_ELETR_ID      INTEGER,
  CARTEIRA             VARCHAR(5),
  ESPECIE              VARCHAR(5),
  LANCONTASRECEBER_LM  INTEGER,
  CONSTRAINT PK_CONTASRECEBER PRIMARY KEY (ID)
);

CREATE INDEX IDX_CONTASRECEBER_VENDA ON CONTASRECEBER (ACODEMPRESA, VENDA_ID);
CREATE INDEX IDX_CONTASRECEBER_PEDIDO ON CONTASRECEBER (ACODEMPRESA, PEDIDO_ID);
CREATE INDEX IDX_CONTASRECEBER_CLIENTE ON CONTASRECEBER (CLIENTE_ID);
CREATE INDEX IDX_CONTASRECEBER_DOCUMENTO ON CONTASRECEBER (DOCUMENTO, DESDOBRAMENTO);
/* The title search finds the documents ending with a text through their reversed form. */
CREATE INDEX IDX_CONTASRECEBER_DOC_INVERTIDO ON CONTASRECEBER COMPUTED BY (REVERSE(DOCUMENTO));
